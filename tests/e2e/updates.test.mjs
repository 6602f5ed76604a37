// Updates end to end: a copy of the update-test executable (loopback
// addresses, a key pair made at build time) asks a feed served here, refuses
// what it must, installs a signed newer build over itself and restarts into
// it. The product build, with no addresses, asks nobody.
import assert from "node:assert/strict";
import { readFile, readdir, readlink, rm, stat } from "node:fs/promises";
import { join } from "node:path";
import { after, before, describe, test } from "node:test";
import { launch, tickwellBinary } from "./harness.mjs";
import { waitFor } from "./processes.mjs";
import {
  INSTALL_SCRIPT,
  NEXT_BIN,
  NEXT_VERSION,
  copyUpdateProgram,
  feed,
  sha256,
  sign,
  startUpdateServer,
} from "./update_fixtures.mjs";

/** Inode numbers of the TCP sockets a process holds. */
async function tcpSockets(pid) {
  const tables = await Promise.all(
    ["tcp", "tcp6"].map((name) => readFile(`/proc/${pid}/net/${name}`, "utf8").catch(() => "")),
  );
  const tcpInodes = new Set(
    tables.flatMap((table) => table.split("\n").slice(1).map((line) => line.trim().split(/\s+/)[9]).filter(Boolean)),
  );
  const held = [];
  for (const fd of await readdir(`/proc/${pid}/fd`)) {
    const target = await readlink(`/proc/${pid}/fd/${fd}`).catch(() => "");
    const inode = /^socket:\[(\d+)\]$/.exec(target)?.[1];
    if (inode && tcpInodes.has(inode)) held.push(inode);
  }
  return held.sort();
}

describe("updates with the test build", () => {
  let server;
  let folder;
  let copy;
  let app;
  let nextBytes;
  let oldHash;

  before(async () => {
    server = await startUpdateServer();
    ({ folder, copy } = await copyUpdateProgram());
    oldHash = sha256(await readFile(copy));
    nextBytes = await readFile(NEXT_BIN);
    app = await launch({ binary: copy });
  });

  after(async () => {
    await app?.close();
    server?.server.close();
    if (folder) await rm(folder, { recursive: true, force: true });
  });

  async function assertUnchanged() {
    assert.equal(sha256(await readFile(copy)), oldHash);
    assert.deepEqual(await readdir(join(folder, "program")), ["tickwell"]);
  }

  test("the running version and the site's address come from the test settings", async () => {
    assert.equal(await app.call("app:version"), "0.9.0");
    assert.equal(await app.call("update-site:address"), server.base);
  });

  test("the version file is fetched by the core, and nothing else from the site", async () => {
    server.routes.set("/version.json", { body: '{"version":"0.9.1","notes":"n"}', type: "application/json" });
    server.requests.length = 0;
    assert.deepEqual(await app.call("update-site:fetch-version"), { status: 200, body: '{"version":"0.9.1","notes":"n"}' });
    server.routes.delete("/version.json");
    assert.deepEqual(await app.call("update-site:fetch-version"), { status: 404, body: "" });
    assert.deepEqual(server.requests, ["/version.json", "/version.json"]);
  });

  test("the version file is capped in size and redirects are not followed", async () => {
    server.routes.set("/version.json", { body: JSON.stringify({ version: "1.0.0", notes: "x".repeat(100_000) }) });
    const large = await app.invoke("update-site:fetch-version");
    assert.equal(large.ok, false);
    assert.match(large.error, /larger than allowed/);

    server.routes.set("/version.json", { status: 302, body: "", headers: { Location: `${server.base}/elsewhere.json` } });
    server.routes.set("/elsewhere.json", { body: '{"version":"9.9.9"}' });
    server.requests.length = 0;
    assert.deepEqual(await app.call("update-site:fetch-version"), { status: 302, body: "" });
    assert.deepEqual(server.requests, ["/version.json"]);
    server.routes.delete("/version.json");
  });

  test("the page itself can't reach the network", async () => {
    server.routes.set("/probe", { body: "hello" });
    server.routes.set("/probe.png", { body: Buffer.alloc(0), type: "image/png" });
    server.requests.length = 0;
    const outcome = await app.driver.executeAsyncScript(`
      const done = arguments[arguments.length - 1];
      const image = new Image();
      image.src = ${JSON.stringify(`${server.base}/probe.png`)};
      fetch(${JSON.stringify(`${server.base}/probe`)}).then(
        (response) => done("loaded " + response.status),
        (error) => done("blocked: " + error.message),
      );`);
    assert.match(outcome, /^blocked/);
    assert.deepEqual(server.requests, []);
  });

  test("an older version in the feed is not offered", async () => {
    const signature = await sign(folder, nextBytes, { comment: "version:0.8.0" });
    server.routes.set("/downloads/latest.json", { body: feed(server.base, { version: "0.8.0", signature }) });
    assert.equal(await app.call("updater:check"), null);
    await assertUnchanged();
  });

  const refusals = [
    {
      name: "a tampered artifact",
      signature: () => sign(folder, nextBytes),
      body: () => Buffer.concat([nextBytes, Buffer.from("extra")]),
      error: /signature does not match its content/,
    },
    {
      name: "a signature by another key",
      signature: () => sign(folder, nextBytes, { key: "other" }),
      body: () => nextBytes,
      error: /signed with another key/,
    },
    {
      name: "a validly signed older build offered as the newer version",
      signature: () => sign(folder, nextBytes, { comment: "version:0.8.0 file:tickwell" }),
      body: () => nextBytes,
      error: /signed for version 0\.8\.0, not 0\.9\.1/,
    },
  ];
  for (const refusal of refusals) {
    test(`${refusal.name} is refused and the program stays as it was`, async () => {
      server.routes.set("/downloads/latest.json", { body: feed(server.base, { signature: await refusal.signature() }) });
      server.routes.set("/files/tickwell", { body: refusal.body() });
      const update = await app.call("updater:check");
      assert.equal(update.version, NEXT_VERSION);
      const outcome = await app.driver.executeAsyncScript(INSTALL_SCRIPT, update.rid);
      assert.equal(outcome.ok, false);
      assert.match(outcome.error, refusal.error);
      assert.ok(!outcome.events.some((e) => e.event === "Finished"), "no Finished for a refused download");
      await assertUnchanged();
    });
  }

  test("a valid update downloads with progress, replaces the program and restarts into it", async () => {
    server.routes.set("/downloads/latest.json", { body: feed(server.base, { signature: await sign(folder, nextBytes) }) });
    server.routes.set("/files/tickwell", { body: nextBytes });
    const update = await app.call("updater:check");
    assert.deepEqual(
      { version: update.version, currentVersion: update.currentVersion, body: update.body },
      { version: NEXT_VERSION, currentVersion: "0.9.0", body: "Test notes" },
    );

    const outcome = await app.driver.executeAsyncScript(INSTALL_SCRIPT, update.rid);
    assert.equal(outcome.ok, true, outcome.error);
    const kinds = outcome.events.map((e) => e.event);
    assert.equal(kinds[0], "Started");
    assert.equal(outcome.events[0].data.contentLength, nextBytes.length);
    assert.equal(kinds.at(-1), "Finished");
    const downloaded = outcome.events.filter((e) => e.event === "Progress").reduce((sum, e) => sum + e.data.chunkLength, 0);
    assert.equal(downloaded, nextBytes.length);

    assert.equal(sha256(await readFile(copy)), sha256(nextBytes));
    assert.equal((await stat(copy)).mode & 0o777, 0o750);
    assert.deepEqual(await readdir(join(folder, "program")), ["tickwell"]);

    // The same process execs the new file with its original arguments.
    const pid = await app.pid();
    const installed = (await stat(copy)).ino;
    assert.notEqual((await stat(`/proc/${pid}/exe`)).ino, installed);
    // The call never answers; the exec may even cut the driver's own answer short.
    await app.driver
      .executeScript('setTimeout(() => window.__TICKWELL__.invoke("process:restart"), 100); return true;')
      .catch(() => {});
    // Right at the exec the new command line may not be readable yet.
    await waitFor("the process to run the installed program with its original arguments", async () => {
      if ((await stat(`/proc/${pid}/exe`)).ino !== installed) return false;
      return (await readFile(`/proc/${pid}/cmdline`, "utf8")).split("\0").includes("--automation");
    });
  });

  test("the installed program answers the new version", async () => {
    await app.close();
    app = await launch({ binary: copy });
    assert.equal(await app.call("app:version"), NEXT_VERSION);
    // Nothing newer than itself is offered.
    assert.equal(await app.call("updater:check"), null);
  });
});

describe("updates in the product's default build", () => {
  let app;

  before(async () => {
    app = await launch({ binary: tickwellBinary() });
  });

  after(async () => {
    await app?.close();
  });

  test("with both addresses empty every check fails at once and no socket is opened", async () => {
    const pid = await app.pid();
    const before = await tcpSockets(pid);
    assert.deepEqual(await app.invoke("updater:check"), { ok: false, error: "Updates are not set up in this build" });
    assert.deepEqual(await app.invoke("update-site:fetch-version"), {
      ok: false,
      error: "No update site is set in this build",
    });
    assert.equal(await app.call("update-site:address"), null);
    assert.deepEqual(await tcpSockets(pid), before);
  });

  test("services outside the permission table stay refused", async () => {
    const outcome = await app.invoke("updater:uninstall");
    assert.equal(outcome.ok, false);
    assert.match(outcome.error, /not allowed/);
  });
});
