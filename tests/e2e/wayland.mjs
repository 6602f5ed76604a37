// A real Wayland compositor for the end-to-end sandbox: Debian's weston with
// its headless backend, on a socket in the sandbox's own runtime folder.
import { existsSync } from "node:fs";
import { join } from "node:path";
import { startGroup, stopGroup, waitFor } from "./processes.mjs";

/**
 * Starts weston and points the sandbox's environment at it (GDK_BACKEND
 * "wayland", no DISPLAY), so the driver and the app it starts use Wayland.
 * Call from launch's `beforeApp`; `stop()` ends the compositor.
 *
 * `backend`: "headless-backend.so" offers no seat (no keyboard, no pointer),
 * and GTK and WebKit's own web process then log criticals asking for one;
 * "x11-backend.so" runs weston in a window on the sandbox's X server, with
 * the seat every real session has.
 */
export async function startWeston(app, { backend = "headless-backend.so" } = {}) {
  const socket = "wayland-tickwell";
  const weston = startGroup(
    "weston",
    [`--backend=${backend}`, `--socket=${socket}`, "--no-config", "--idle-time=0", "--width=1280", "--height=800"],
    { env: app.env },
  );
  await waitFor(
    "weston's socket",
    () => {
      if (weston.child.exitCode !== null) throw new Error(`weston exited: ${weston.log.join(" | ")}`);
      return existsSync(join(app.env.XDG_RUNTIME_DIR, socket));
    },
    { timeoutMs: 60_000 },
  );
  delete app.env.DISPLAY;
  Object.assign(app.env, { WAYLAND_DISPLAY: socket, GDK_BACKEND: "wayland", XDG_SESSION_TYPE: "wayland" });
  return { log: weston.log, stop: () => stopGroup(weston) };
}
