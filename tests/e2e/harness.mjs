// Drives the real Tickwell executable through WebKitWebDriver, inside a
// private X server, session bus and home folder, so a run never touches the
// user's desktop or data and several runs can't see each other.
//
// The reminder scheduler's clock: under "--automation" the app reads the
// file named by TICKWELL_TEST_CLOCK_FILE (set for every run to
// `app.reminderClockPath`) at each look at the reminders and moves its clock
// by the whole seconds written there; `app.setReminderClock(ms)` writes it so
// that the clock reads `ms` now. Only the scheduler's clock moves; the page's
// and storage's don't.
//
// Environment: TICKWELL_BIN (the executable, default build/tickwell),
// TICKWELL_E2E_STARTUP_MS (start-up patience), TICKWELL_E2E_KEEP=1 (keep the
// temporary home folder for a look after the run).
import { execFile } from "node:child_process";
import { chmod, mkdtemp, mkdir, readdir, readFile, readlink, rm, writeFile } from "node:fs/promises";
import { tmpdir } from "node:os";
import { dirname, join, resolve } from "node:path";
import { fileURLToPath } from "node:url";
import { promisify } from "node:util";
import { By, Capabilities, WebDriver } from "selenium-webdriver";
import { Executor, HttpClient } from "selenium-webdriver/http/index.js";
import { firstLine, freePort, removeWhenGone, startGroup, stopGroup, waitFor } from "./processes.mjs";

const run = promisify(execFile);

export const REPO_ROOT = resolve(dirname(fileURLToPath(import.meta.url)), "../..");
export const APP_ID = "com.brindleway.tickwell";

/** The executable under test: $TICKWELL_BIN, else the default build. */
export function tickwellBinary() {
  return resolve(process.env.TICKWELL_BIN ?? join(REPO_ROOT, "build", "tickwell"));
}

// A loaded two-core machine can take a long time to bring up WebKit.
const STARTUP_TIMEOUT_MS = Number(process.env.TICKWELL_E2E_STARTUP_MS ?? 120_000);
const SCRIPT_TIMEOUT_MS = 120_000;

// Runs inside the page: calls the bridge and reports the outcome as data, so
// a rejected command reaches the test as a value rather than a driver error.
const INVOKE_SCRIPT = `
const [name, args, done] = arguments;
const host = window.__TICKWELL__;
if (!host) { done({ ok: false, error: "window.__TICKWELL__ is missing" }); return; }
let pending;
try { pending = Promise.resolve(host.invoke(name, args)); }
catch (e) { done({ ok: false, error: "invoke threw: " + String(e && e.message || e) }); return; }
pending.then(
  (value) => done({ ok: true, value: value === undefined ? null : value }),
  (error) => done({ ok: false, error: typeof error === "string" ? error : String(error && error.message || error) }),
);`;

async function startXvfb(env, framebufferDir, screen = "1280x800x24") {
  // -displayfd picks a free display and reports it once the server accepts clients.
  // -fbdir keeps the screen in a file (XWD form) that tests can read at any time.
  const xvfb = startGroup(
    "Xvfb",
    [
      "-displayfd", "3", "-screen", "0", screen, "-nolisten", "tcp",
      ...(framebufferDir ? ["-fbdir", framebufferDir] : []),
    ],
    { env, stdio: ["ignore", "ignore", "pipe", "pipe"] },
  );
  const number = await firstLine(xvfb.child.stdio[3], "Xvfb's display number", STARTUP_TIMEOUT_MS);
  return { xvfb, display: `:${number}` };
}

async function startBus(env, root) {
  const bus = startGroup(
    "dbus-daemon",
    ["--session", "--nofork", "--nopidfile", `--address=unix:path=${join(root, "bus")}`, "--print-address=1"],
    { env },
  );
  const address = await firstLine(bus.child.stdout, "the session bus address", STARTUP_TIMEOUT_MS);
  return { bus, address };
}

async function startDriver(env) {
  const port = await freePort();
  const driver = startGroup("WebKitWebDriver", [`--port=${port}`], { env });
  const url = `http://127.0.0.1:${port}`;
  await waitFor(
    "WebKitWebDriver to listen",
    async () => {
      if (driver.child.exitCode !== null) throw new Error(`WebKitWebDriver exited: ${driver.log.join(" | ")}`);
      const response = await fetch(`${url}/status`);
      return response.ok;
    },
    { timeoutMs: STARTUP_TIMEOUT_MS },
  );
  return { driver, url };
}

function withTimeout(promise, ms, what) {
  let timer;
  const timeout = new Promise((_, reject) => {
    timer = setTimeout(() => reject(new Error(`timed out after ${ms} ms: ${what}`)), ms);
  });
  return Promise.race([promise, timeout]).finally(() => clearTimeout(timer));
}

/**
 * Starts Tickwell in a sandbox of its own and waits until its page can call
 * the core. Always pair with `app.close()` (in `after`/`finally`).
 * `framebuffer: true` keeps the X screen readable as a file (`app.framebufferPath`),
 * for screenshots that WebDriver can't take (after a resize).
 *
 * `beforeApp(app)` runs once the X server and the session bus are up, before
 * Tickwell starts. With `driver: false` no WebDriver and no Tickwell start:
 * the test starts copies itself with `app.spawn()`. `args` go before the
 * app's "--automation" on its command line (["capture"]). `screen` is the X
 * screen's size and depth ("1280x800x24" unless given).
 */
/** Clicks the first element matching `css` whose text starts with `text`. */
export async function clickText(app, css, text) {
  const element = await app.driver.executeScript(
    "const [css, text] = arguments; return [...document.querySelectorAll(css)].find((e) => e.innerText.trim().startsWith(text)) ?? null;",
    css,
    text,
  );
  if (!element) throw new Error(`no ${css} reading "${text}"`);
  await element.click();
}

/** Waits for the storage strip over the shell and answers its text. */
export function waitForStorageWarning(app) {
  return waitFor(
    "the unsaved-changes strip",
    async () => {
      const found = await app.driver.findElements(By.css(".storage-warning"));
      return found.length > 0 && found[0].getText();
    },
    { timeoutMs: 30_000 },
  );
}

export async function launch({
  binary = tickwellBinary(),
  framebuffer = false,
  beforeApp = async () => {},
  driver = true,
  args = [],
  screen,
} = {}) {
  const root = await mkdtemp(join(tmpdir(), "tickwell-e2e-"));
  const keepRoot = Boolean(process.env.TICKWELL_E2E_KEEP);
  const cancelRemoval = keepRoot ? () => {} : removeWhenGone(root);
  const dirs = {
    root,
    home: join(root, "home"),
    data: join(root, "data"),
    config: join(root, "config"),
    cache: join(root, "cache"),
    runtime: join(root, "runtime"),
  };
  for (const dir of Object.values(dirs)) await mkdir(dir, { recursive: true });
  // GLib and D-Bus refuse a runtime folder that others can read.
  await chmod(dirs.runtime, 0o700);

  const env = { ...process.env };
  for (const name of ["DISPLAY", "WAYLAND_DISPLAY", "DBUS_SESSION_BUS_ADDRESS", "XAUTHORITY"]) delete env[name];
  Object.assign(env, {
    HOME: dirs.home,
    XDG_DATA_HOME: dirs.data,
    XDG_CONFIG_HOME: dirs.config,
    XDG_CACHE_HOME: dirs.cache,
    XDG_RUNTIME_DIR: dirs.runtime,
    GDK_BACKEND: "x11",
    NO_AT_BRIDGE: "1",
    GSETTINGS_BACKEND: "memory",
    // Measured faster to first paint under Xvfb.
    WEBKIT_DISABLE_DMABUF_RENDERER: "1",
    TICKWELL_TEST_CLOCK_FILE: join(root, "reminder-clock"),
  });

  const app = new App(binary, dirs, env, { keepRoot, cancelRemoval, framebuffer, args, screen });
  try {
    await app.start({ beforeApp, driver });
  } catch (error) {
    const log = app.log().slice(-30).join("\n");
    await app.close();
    error.message += log ? `\n--- driver and app output ---\n${log}` : "";
    throw error;
  }
  return app;
}

class App {
  #groups = [];
  #closed = false;

  #keepRoot;
  #cancelRemoval;

  constructor(binary, dirs, env, { keepRoot, cancelRemoval, framebuffer, args, screen }) {
    this.#keepRoot = keepRoot;
    this.screen = screen;
    this.args = args;
    this.framebufferPath = framebuffer ? join(dirs.root, "Xvfb_screen0") : undefined;
    this.#cancelRemoval = cancelRemoval;
    this.binary = binary;
    this.dirs = dirs;
    this.env = env;
    this.dataDir = join(dirs.data, APP_ID);
    this.dbPath = join(this.dataDir, "tickwell.sqlite3");
    this.inboxDir = join(this.dataDir, "inbox");
    this.configDir = join(dirs.config, APP_ID);
    this.windowStatePath = join(this.configDir, ".window-state.json");
    this.reminderClockPath = env.TICKWELL_TEST_CLOCK_FILE;
    /** How far the reminder clock is moved from the real one, in ms (whole seconds). */
    this.reminderClockShiftMs = 0;
    /** @type {import("selenium-webdriver").WebDriver | undefined} */
    this.driver = undefined;
  }

  async start({ beforeApp = async () => {}, driver: withDriver = true } = {}) {
    const { xvfb, display } = await startXvfb(this.env, this.framebufferPath && this.dirs.root, this.screen);
    this.#groups.push(xvfb);
    this.env.DISPLAY = display;

    const { bus, address } = await startBus(this.env, this.dirs.root);
    this.#groups.push(bus);
    this.env.DBUS_SESSION_BUS_ADDRESS = address;

    await beforeApp(this);
    if (!withDriver) return;
    const { driver, url } = await startDriver(this.env);
    this.#groups.push(driver);
    this.driverProcess = driver;
    this.driverUrl = url;

    await this.#openSession();
  }

  /** Starts the app in a new WebDriver session and waits for its page. */
  async #openSession() {
    const capabilities = new Capabilities({
      "webkitgtk:browserOptions": { binary: this.binary, args: [...this.args, "--automation"] },
    });
    const session = WebDriver.createSession(new Executor(new HttpClient(this.driverUrl)), capabilities);
    this.driver = session;
    await withTimeout(session.getSession(), STARTUP_TIMEOUT_MS, "opening a WebDriver session with Tickwell");
    await this.driver.manage().setTimeouts({ script: SCRIPT_TIMEOUT_MS });
    await this.waitForBridge();
  }

  /**
   * Ends the app and starts it again with the same home folder, display and
   * session bus: what a user's next start would find. `whileStopped` runs
   * between the two, while no Tickwell process is alive.
   */
  async restart({ whileStopped } = {}) {
    await withTimeout(this.driver.quit(), 15_000, "closing the WebDriver session");
    this.driver = undefined;
    // The next copy must not find this one still holding the single-instance
    // name, or it would hand over to it and end.
    await waitFor("the previous copy to end", async () => !(await this.instanceRunning()), { timeoutMs: 30_000 });
    if (whileStopped) await whileStopped();
    await this.#openSession();
  }

  /**
   * Moves the reminder scheduler's clock so that it reads `ms` (epoch
   * milliseconds) now. It takes effect at the scheduler's next look: after a
   * storage command or at its timer.
   */
  async setReminderClock(ms) {
    const shift = Math.round((ms - Date.now()) / 1000);
    await writeFile(this.reminderClockPath, `${shift}\n`);
    this.reminderClockShiftMs = shift * 1000;
  }

  /** What the reminder clock reads now, in epoch milliseconds. */
  reminderNow() {
    return Date.now() + this.reminderClockShiftMs;
  }

  /** Runs xdotool on the app's display (real pointer and keyboard input). */
  async xdotool(...args) {
    const { stdout } = await run("xdotool", args.map(String), { env: this.env });
    return stdout;
  }

  /** Whether some copy holds the single-instance name on the session bus. */
  async instanceRunning() {
    const { stdout } = await run("dbus-send", [
      "--session", "--print-reply=literal", "--dest=org.freedesktop.DBus", "/org/freedesktop/DBus",
      "org.freedesktop.DBus.NameHasOwner", `string:${APP_ID}.SingleInstance`,
    ], { env: this.env });
    return stdout.trim().endsWith("true");
  }

  /**
   * Starts a copy of the executable directly (no WebDriver) in this sandbox.
   * `exited` resolves with {code, signal}; `stop()` ends it.
   */
  spawn(args = [], { env = {} } = {}) {
    const group = startGroup(this.binary, args, { env: { ...this.env, ...env } });
    this.#groups.push(group);
    const exited = new Promise((resolve) => {
      group.child.once("exit", (code, signal) => resolve({ code, signal }));
    });
    return { child: group.child, pid: group.child.pid, exited, log: group.log, stop: () => stopGroup(group) };
  }

  /** Waits until the page has loaded and the shell's bridge object exists. */
  async waitForBridge() {
    await waitFor(
      "window.__TICKWELL__ in a loaded page",
      () =>
        this.driver.executeScript(
          "return document.readyState === 'complete' && typeof window.__TICKWELL__ === 'object' && window.__TICKWELL__ !== null",
        ),
      { timeoutMs: STARTUP_TIMEOUT_MS, intervalMs: 200 },
    );
  }

  /** Calls a command through the page's bridge: {ok, value} or {ok: false, error}. */
  invoke(name, args = {}) {
    return this.driver.executeAsyncScript(INVOKE_SCRIPT, name, args);
  }

  /** Like invoke, but fails the test unless the call succeeds. */
  async call(name, args = {}) {
    const outcome = await this.invoke(name, args);
    if (!outcome.ok) throw new Error(`${name} failed: ${outcome.error}`);
    return outcome.value;
  }

  /** Rows of a query on the database, read with the sqlite3 command-line tool. */
  async sql(query) {
    const { stdout } = await run("sqlite3", ["-bail", "-json", this.dbPath, query]);
    return stdout.trim() === "" ? [] : JSON.parse(stdout);
  }

  /** The whole stored workspace and settings as rows, in stored order. */
  async dump() {
    return {
      projects: await this.sql("SELECT * FROM projects ORDER BY position"),
      tasks: await this.sql("SELECT * FROM tasks ORDER BY position"),
      notes: await this.sql("SELECT * FROM notes ORDER BY position"),
      metadata: await this.sql("SELECT * FROM metadata ORDER BY key"),
    };
  }

  // Under Xvfb there is no window manager: after a resize WebKit's screenshot
  // never answers (MiniBrowser does the same), so take screenshots before it.
  getRect() {
    return this.driver.manage().window().getRect();
  }

  setRect(rect) {
    return this.driver.manage().window().setRect(rect);
  }

  /**
   * The process id of the running app: the process in the driver's group
   * whose program is `this.binary` (also when that file has been replaced
   * since it started).
   */
  async pid() {
    const group = String(this.driverProcess.pgid);
    for (const entry of await readdir("/proc")) {
      if (!/^\d+$/.test(entry)) continue;
      try {
        const stat = await readFile(`/proc/${entry}/stat`, "utf8");
        const fields = stat.slice(stat.lastIndexOf(")") + 2).split(" ");
        if (fields[2] !== group) continue; // the process group id
        const exe = (await readlink(`/proc/${entry}/exe`)).replace(/ \(deleted\)$/, "");
        if (exe === this.binary) return Number(entry);
      } catch {
        // gone meanwhile, or not ours to read
      }
    }
    throw new Error(`no running process of ${this.binary}`);
  }

  /** Output of WebKitWebDriver and of the app it started (the app's stderr). */
  log() {
    return this.driverProcess ? [...this.driverProcess.log] : [];
  }

  /** Ends the session and every process the harness started; safe to call twice. */
  async close() {
    if (this.#closed) return;
    this.#closed = true;
    if (this.driver) {
      await withTimeout(this.driver.quit(), 15_000, "closing the WebDriver session").catch(() => {});
    }
    // Reverse order: the app (under the driver) before its bus and display.
    for (const group of this.#groups.reverse()) await stopGroup(group);
    if (!this.#keepRoot) await rm(this.dirs.root, { recursive: true, force: true });
    this.#cancelRemoval();
  }
}
