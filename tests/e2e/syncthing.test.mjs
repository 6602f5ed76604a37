// Two Tickwell profiles share one folder through two real Syncthing
// instances on loopback: edits on one side, edits on both while the other's
// arrive, and edits on both while the devices are paused all end in equal
// workspaces that miss nothing; conflicts show as pairs, and the copies
// Syncthing keeps end in a backups folder.
import assert from "node:assert/strict";
import { execFile } from "node:child_process";
import { mkdir, readdir, readFile, rm, writeFile } from "node:fs/promises";
import { join } from "node:path";
import { promisify } from "node:util";
import { after, before, describe, test } from "node:test";
import { launch } from "./harness.mjs";
import { freePort, startGroup, stopGroup, waitFor } from "./processes.mjs";

const run = promisify(execFile);
const FOLDER_ID = "tickwell";
const SNAPSHOT = "tickwell-workspace.json";

async function haveSyncthing() {
  try {
    await run("syncthing", ["--help"]);
    return true;
  } catch {
    return false;
  }
}

/** One Syncthing with a home of its own, reachable on loopback only. */
async function startSyncthing(name, root) {
  const home = join(root, `syncthing-${name}`);
  await mkdir(home, { recursive: true });
  const env = { ...process.env, HOME: home, STNOUPGRADE: "1", STNODEFAULTFOLDER: "1" };
  await run("syncthing", ["generate", `--home=${home}`, "--no-default-folder"], { env });
  const guiPort = await freePort();
  const syncPort = await freePort();
  // Discovery, relays, NAT traversal and usage reporting off, and listening
  // on loopback, before it first starts.
  const configPath = join(home, "config.xml");
  let config = await readFile(configPath, "utf8");
  const set = (tag, value) => {
    config = config.replace(new RegExp(`<${tag}>[^<]*</${tag}>`, "g"), `<${tag}>${value}</${tag}>`);
  };
  set("listenAddress", `tcp://127.0.0.1:${syncPort}`);
  for (const tag of ["globalAnnounceEnabled", "localAnnounceEnabled", "relaysEnabled", "natEnabled", "startBrowser", "crashReportingEnabled"]) {
    set(tag, "false");
  }
  set("urAccepted", "-1");
  set("autoUpgradeIntervalH", "0");
  await writeFile(configPath, config);

  const apiKey = `tickwell-test-${name}-${process.pid}`;
  const group = startGroup(
    "syncthing",
    ["serve", `--home=${home}`, "--no-browser", "--no-restart", "--no-upgrade", "--no-default-folder",
     `--gui-address=http://127.0.0.1:${guiPort}`, `--gui-apikey=${apiKey}`],
    { env },
  );
  const api = async (method, path, body) => {
    const response = await fetch(`http://127.0.0.1:${guiPort}${path}`, {
      method,
      headers: { "X-API-Key": apiKey, "Content-Type": "application/json" },
      body: body === undefined ? undefined : JSON.stringify(body),
    });
    if (!response.ok) throw new Error(`${method} ${path}: ${response.status} ${await response.text()}`);
    const text = await response.text();
    return text ? JSON.parse(text) : null;
  };
  await waitFor(`Syncthing ${name} to answer`, () => api("GET", "/rest/system/ping").then((r) => r.ping === "pong", () => false), {
    timeoutMs: 60_000,
    intervalMs: 250,
  });
  const { myID } = await api("GET", "/rest/system/status");
  return { name, home, group, api, id: myID, syncPort, folder: join(root, `shared-${name}`) };
}

async function share(self, other) {
  await mkdir(self.folder, { recursive: true });
  await self.api("POST", "/rest/config/devices", {
    deviceID: other.id,
    name: other.name,
    addresses: [`tcp://127.0.0.1:${other.syncPort}`],
  });
  await self.api("POST", "/rest/config/folders", {
    id: FOLDER_ID,
    label: "Tickwell",
    path: self.folder,
    type: "sendreceive",
    devices: [{ deviceID: self.id }, { deviceID: other.id }],
    fsWatcherEnabled: true,
    fsWatcherDelayS: 1,
    rescanIntervalS: 5,
  });
}

const read = (path) => readFile(path, "utf8").catch(() => null);
const isConflictName = (name) => name.startsWith("tickwell-workspace.sync-conflict-");

describe("two devices syncing through Syncthing", { skip: !(await haveSyncthing()) && "syncthing is not installed" }, () => {
  let a;
  let b;
  let stA;
  let stB;
  let root;
  const conflictNamesSeen = new Set();
  const savedComputerName = process.env.COMPUTERNAME;

  before(async () => {
    root = join(process.env.TMPDIR ?? "/tmp", `tickwell-syncthing-${process.pid}`);
    stA = await startSyncthing("alpha", root);
    stB = await startSyncthing("beta", root);
    await share(stA, stB);
    await share(stB, stA);
    await waitFor("the two Syncthing devices to connect", async () => {
      const { connections } = await stA.api("GET", "/rest/system/connections");
      return connections[stB.id]?.connected === true;
    }, { timeoutMs: 90_000, intervalMs: 500 });
    // Each profile names its device, as two machines would.
    process.env.COMPUTERNAME = "desk-a";
    a = await launch();
    process.env.COMPUTERNAME = "desk-b";
    b = await launch();
  });

  after(async () => {
    if (savedComputerName === undefined) delete process.env.COMPUTERNAME;
    else process.env.COMPUTERNAME = savedComputerName;
    await a?.close();
    await b?.close();
    for (const st of [stA, stB]) if (st) await stopGroup(st.group);
    if (root && !process.env.TICKWELL_E2E_KEEP) await rm(root, { recursive: true, force: true });
  });

  /** Waits until Syncthing has carried the snapshot across, noting conflict copies seen on the way. */
  const folderNames = async (folder) => (await readdir(folder)).filter((n) => !n.startsWith("."));
  const carried = () =>
    waitFor("both folders to hold the same snapshot", async () => {
      for (const folder of [stA.folder, stB.folder]) {
        for (const name of await folderNames(folder)) if (isConflictName(name)) conflictNamesSeen.add(name);
      }
      const [one, two] = await Promise.all([read(join(stA.folder, SNAPSHOT)), read(join(stB.folder, SNAPSHOT))]);
      const [namesA, namesB] = await Promise.all([folderNames(stA.folder), folderNames(stB.folder)]);
      return one !== null && one === two && namesA.sort().join("|") === namesB.sort().join("|");
    }, { timeoutMs: 90_000, intervalMs: 500 });

  /**
   * A stored change reaches the snapshot a few seconds later: waits until the
   * device's snapshot holds its stored tasks, or holds work new to it (which
   * it then leaves alone until it merges).
   */
  const taskKeys = (data) => data.tasks.map((t) => `${t.id}:${t.title}`).sort().join("|");
  const flushed = (app, folder) =>
    waitFor("the snapshot to follow the stored workspace", async () => {
      if ((await app.call("get_sync_state")).newToDevice) return true;
      const text = await read(join(folder, SNAPSHOT));
      return text !== null && taskKeys(JSON.parse(text)) === taskKeys(await app.call("load_data", {}));
    }, { timeoutMs: 30_000, intervalMs: 250 });

  /** Merges on each side while it holds something new, until neither does. */
  const settle = async () => {
    for (let round = 0; round < 8; round++) {
      await flushed(a, stA.folder);
      await flushed(b, stB.folder);
      await carried();
      let merged = false;
      for (const app of [a, b]) {
        const state = await app.call("get_sync_state");
        if (state.newToDevice || state.conflictFiles > 0) {
          await app.call("merge_sync_snapshot");
          merged = true;
          await carried();
        }
      }
      if (!merged) return;
    }
    throw new Error("the two devices kept finding something new to merge");
  };

  const addTask = async (app, title, edit) => {
    const data = await app.call("load_data", {});
    const template = data.tasks[0];
    data.tasks.unshift({
      ...template,
      id: `task-${Date.now()}-${Math.random().toString(36).slice(2, 8)}`,
      title,
      completed: false,
      completedAt: null,
      createdAt: new Date().toISOString(),
    });
    if (edit) edit(data);
    await app.call("save_data", { data });
  };

  test("edits on one side, on both at once and while paused end equal, with nothing missing", async () => {
    await a.call("set_sync_folder", { folder: stA.folder });
    await waitFor("A's snapshot to reach B", async () => (await read(join(stB.folder, SNAPSHOT))) !== null, { timeoutMs: 90_000 });
    await b.call("set_sync_folder", { folder: stB.folder });
    await settle();

    // An edit on A; B edits while A's change is on its way.
    await addTask(a, "From A, one");
    await addTask(b, "From B, one");
    await settle();

    // Both edit while the devices can't reach each other, one task both ways.
    await stA.api("POST", `/rest/system/pause?device=${stB.id}`);
    await stB.api("POST", `/rest/system/pause?device=${stA.id}`);
    const gs = (data) => data.tasks.find((t) => t.id === "gs1");
    await addTask(a, "From A, paused", (data) => (gs(data).title = "Edited on A"));
    await addTask(b, "From B, paused", (data) => (gs(data).title = "Edited on B"));
    await stA.api("POST", `/rest/system/resume?device=${stB.id}`);
    await stB.api("POST", `/rest/system/resume?device=${stA.id}`);
    await settle();

    const [onA, onB] = await Promise.all([a.call("load_data", {}), b.call("load_data", {})]);
    assert.deepEqual(onA, onB);
    const titles = onA.tasks.map((t) => t.title);
    for (const title of ["From A, one", "From B, one", "From A, paused", "From B, paused"]) {
      assert.ok(titles.includes(title), `${title} missing from ${titles.join(", ")}`);
    }
    // The task changed on both sides is there twice: one version in place, the other as its copy.
    const pair = onA.tasks.filter((t) => t.id.startsWith("gs1"));
    assert.equal(pair.length, 2, JSON.stringify(pair));
    assert.deepEqual(new Set(pair.map((t) => t.title.replace(/ \(conflict from desk-[ab]\)$/, ""))), new Set(["Edited on A", "Edited on B"]));
    assert.ok(pair.some((t) => / \(conflict from desk-[ab]\)$/.test(t.title)));

    // No copy of Syncthing's stays in the folders; each one seen ended in a backups folder.
    for (const folder of [stA.folder, stB.folder]) assert.deepEqual((await folderNames(folder)).filter(isConflictName), []);
    const kept = new Set([
      ...(await readdir(join(a.dataDir, "backups")).catch(() => [])),
      ...(await readdir(join(b.dataDir, "backups")).catch(() => [])),
    ]);
    for (const name of conflictNamesSeen) assert.ok(kept.has(name), `${name} is in no backups folder`);
  });
});
