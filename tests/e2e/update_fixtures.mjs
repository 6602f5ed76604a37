// What the update suite and the update benchmark share: where the test build's
// executables and throwaway keys are, a loopback server for the feed and the
// artifact, and signing with the minisign tool.
import { execFile } from "node:child_process";
import { createHash } from "node:crypto";
import { once } from "node:events";
import { chmod, copyFile, mkdir, mkdtemp, readFile, writeFile } from "node:fs/promises";
import { createServer } from "node:http";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { promisify } from "node:util";
import { REPO_ROOT } from "./harness.mjs";

const run = promisify(execFile);
const BUILD = join(REPO_ROOT, "build");

export const UPDATE_BIN = process.env.TICKWELL_UPDATE_TEST_BIN ?? join(BUILD, "update-test", "tickwell-update-test");
export const NEXT_BIN = process.env.TICKWELL_UPDATE_NEXT_BIN ?? join(BUILD, "update-test", "tickwell-update-test-next");
export const KEYS = process.env.TICKWELL_UPDATE_KEYS ?? join(BUILD, "tests", "update-keys");
export const PORT = Number(process.env.TICKWELL_UPDATE_PORT ?? 47291);
export const NEXT_VERSION = "0.9.1";

export const sha256 = (bytes) => createHash("sha256").update(bytes).digest("hex");

/** Signs bytes with one of the build's throwaway keys: the .minisig text. */
export async function sign(folder, bytes, { key = "test", comment = `version:${NEXT_VERSION} file:tickwell` } = {}) {
  const file = join(folder, `artifact-${key}-${sha256(comment).slice(0, 8)}`);
  await writeFile(file, bytes);
  await run("minisign", ["-S", "-s", join(KEYS, `${key}.key`), "-m", file, "-x", `${file}.minisig`, "-t", comment]);
  return readFile(`${file}.minisig`, "utf8");
}

/**
 * A replaceable copy of the update-test executable in a folder of its own
 * ("program/tickwell" under `folder`), since an install overwrites it.
 */
export async function copyUpdateProgram() {
  const folder = await mkdtemp(join(tmpdir(), "tickwell-updates-"));
  const copy = join(folder, "program", "tickwell");
  await mkdir(join(folder, "program"));
  await copyFile(UPDATE_BIN, copy);
  await chmod(copy, 0o750);
  return { folder, copy };
}

/**
 * The loopback server: fixed answers by path, and every path asked for.
 * A route with `hold` ({bytes, until}) sends that many bytes of its body,
 * then waits for the promise `until` before sending the rest.
 */
export async function startUpdateServer() {
  const routes = new Map();
  const requests = [];
  const server = createServer(async (request, response) => {
    requests.push(request.url);
    const route = routes.get(request.url);
    if (!route) {
      response.writeHead(404).end();
      return;
    }
    response.writeHead(route.status ?? 200, {
      "Content-Type": route.type ?? "application/octet-stream",
      "Content-Length": Buffer.byteLength(route.body),
      // So that only the content filter can be what stops the page.
      "Access-Control-Allow-Origin": "*",
      ...route.headers,
    });
    if (route.hold) {
      const body = Buffer.from(route.body);
      response.write(body.subarray(0, route.hold.bytes));
      await route.hold.until;
      response.end(body.subarray(route.hold.bytes));
      return;
    }
    response.end(route.body);
  });
  server.listen(PORT, "127.0.0.1");
  await once(server, "listening");
  return { server, routes, requests, base: `http://127.0.0.1:${PORT}` };
}

export function feed(base, { version = NEXT_VERSION, signature }) {
  return JSON.stringify({
    version,
    notes: "Test notes",
    pub_date: "2026-12-15T10:00:00Z",
    platforms: { "linux-x86_64": { url: `${base}/files/tickwell`, signature } },
  });
}

// Runs inside the page: listens to the progress, installs, reports both, with
// the wall-clock time at which "Finished" arrived.
export const INSTALL_SCRIPT = `
const [rid, done] = arguments;
const host = window.__TICKWELL__;
const events = [];
let finishedAt = null;
host.listen("updater-progress", (message) => {
  events.push(message);
  if (message.event === "Finished") finishedAt = Date.now();
}).then((unlisten) =>
  host.invoke("updater:download-and-install", { rid }).then(
    () => { unlisten(); done({ ok: true, events, finishedAt }); },
    (error) => { unlisten(); done({ ok: false, error: String(error), events, finishedAt }); },
  ),
);`;
