// The floor page for the page benchmarks: a plain-DOM page holding the same
// tasks as the app and drawing the same 40 rows, loaded from a file:// URL in
// the MiniBrowser that ships with the same WebKitGTK, through a second
// WebKitWebDriver on the app's own X display and session bus.
import { access, constants, copyFile, mkdtemp, readdir, readFile, readlink, rm, writeFile } from "node:fs/promises";
import { tmpdir } from "node:os";
import { dirname, join } from "node:path";
import { fileURLToPath, pathToFileURL } from "node:url";
import { Capabilities, WebDriver } from "selenium-webdriver";
import { Executor, HttpClient } from "selenium-webdriver/http/index.js";
import { freePort, startGroup, stopGroup, waitFor } from "../tests/e2e/processes.mjs";
import { nowMs } from "./stats.mjs";

const HERE = dirname(fileURLToPath(import.meta.url));

/** The MiniBrowser of the installed WebKitGTK 4.1 ($TICKWELL_MINIBROWSER overrides). */
export async function miniBrowserPath() {
  if (process.env.TICKWELL_MINIBROWSER) return process.env.TICKWELL_MINIBROWSER;
  for (const lib of ["/usr/lib/x86_64-linux-gnu", "/usr/lib/aarch64-linux-gnu", "/usr/lib"]) {
    const path = join(lib, "webkit2gtk-4.1", "MiniBrowser");
    try {
      await access(path, constants.X_OK);
      return path;
    } catch {
      // not this one
    }
  }
  throw new Error("no MiniBrowser of WebKitGTK 4.1 found (Debian: libwebkit2gtk-4.1-0 ships it)");
}

/** Writes the floor page with `data` ({projects, tasks}) into a new folder; answers the folder. */
export async function writeFloor(data) {
  const dir = await mkdtemp(join(tmpdir(), "tickwell-floor-"));
  await copyFile(join(HERE, "floor", "floor.html"), join(dir, "floor.html"));
  await copyFile(join(HERE, "floor", "floor.js"), join(dir, "floor.js"));
  await writeFile(join(dir, "data.js"), `window.floorData = ${JSON.stringify(data)};\n`);
  return dir;
}

/**
 * A WebKitWebDriver of its own in the app's sandbox (display, bus, home);
 * `open()` starts a MiniBrowser session on the floor page.
 */
export async function startFloorDriver(app, dir) {
  const binary = await miniBrowserPath();
  const port = await freePort();
  const group = startGroup("WebKitWebDriver", [`--port=${port}`], { env: app.env });
  const url = `http://127.0.0.1:${port}`;
  await waitFor("the floor's WebKitWebDriver", async () => (await fetch(`${url}/status`)).ok, { timeoutMs: 60_000 });
  const page = pathToFileURL(join(dir, "floor.html")).href;
  let driver;
  return {
    get driver() {
      return driver;
    },
    /**
     * Opens MiniBrowser on the floor page and waits for its first rows;
     * `viewport` ({width, height}) sizes the window so that the page gets
     * that viewport (the app's, so both pages draw the same area) once the
     * rows show. Returns when they showed (epoch ms).
     */
    async open(viewport) {
      const capabilities = new Capabilities({ "webkitgtk:browserOptions": { binary, args: ["--automation"] } });
      driver = WebDriver.createSession(new Executor(new HttpClient(url)), capabilities);
      await driver.getSession();
      await driver.manage().setTimeouts({ script: 120_000 });
      await driver.get(page);
      await waitFor("the floor's rows", () => driver.executeScript("return document.querySelectorAll('.tasks .task').length > 0"), {
        timeoutMs: 120_000,
        intervalMs: 20,
      });
      // When the rows showed: the resize below is the benchmark's own work,
      // which the app's start does not have.
      const shownAt = nowMs();
      if (viewport) await fitViewport(driver, viewport);
      return shownAt;
    },
    async quit() {
      if (driver) await driver.quit().catch(() => {});
      driver = undefined;
    },
    /** The MiniBrowser process started by this driver. */
    async pid() {
      return processInGroup(group.pgid, binary);
    },
    async close() {
      await this.quit();
      await stopGroup(group);
      await rm(dir, { recursive: true, force: true });
    },
  };
}

const VIEWPORT = "return { width: innerWidth, height: innerHeight }";

/** The page's viewport in `driver`'s window. */
export function viewportOf(driver) {
  return driver.executeScript(VIEWPORT);
}

/** Resizes the window by what its viewport lacks or has too much (MiniBrowser's toolbar keeps its height). */
async function fitViewport(driver, { width, height }) {
  const window = driver.manage().window();
  const rect = await window.getRect();
  const inner = await viewportOf(driver);
  await window.setRect({ width: rect.width + width - inner.width, height: rect.height + height - inner.height });
  await waitFor("the floor's viewport", async () => {
    const now = await viewportOf(driver);
    return now.width === width && now.height === height;
  }, { timeoutMs: 10_000, intervalMs: 50 });
}

async function processInGroup(pgid, binary) {
  for (const entry of await readdir("/proc")) {
    if (!/^\d+$/.test(entry)) continue;
    try {
      const stat = await readFile(`/proc/${entry}/stat`, "utf8");
      const fields = stat.slice(stat.lastIndexOf(")") + 2).split(" ");
      if (fields[2] !== String(pgid)) continue;
      if ((await readlink(`/proc/${entry}/exe`)) === binary) return Number(entry);
    } catch {
      // gone meanwhile
    }
  }
  throw new Error(`no running ${binary}`);
}
