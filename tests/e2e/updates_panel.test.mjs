// The Updates section as a person meets it, in a copy of the update-test
// executable against the loopback site: the dot on "Data" after the check at
// start (and no request at a second start the same day), the version-file
// offer when the self-updater has nothing, and an install from "Check now"
// with its progress, ending in the restart into the new program. Screenshots
// of the box go to build/screenshots/.
import assert from "node:assert/strict";
import { readFile, rm, stat } from "node:fs/promises";
import { after, before, describe, test } from "node:test";
import { screenshotWindow } from "./framebuffer.mjs";
import { launch } from "./harness.mjs";
import { waitFor } from "./processes.mjs";
import { NEXT_BIN, NEXT_VERSION, copyUpdateProgram, feed, sha256, sign, startUpdateServer } from "./update_fixtures.mjs";

describe("the Updates section with the test build", () => {
  let server;
  let folder;
  let copy;
  let app;
  let nextBytes;

  const js = (script, ...args) => app.driver.executeScript(script, ...args);
  const count = (path) => server.requests.filter((r) => r === path).length;
  const textOf = (css) => js("const e = document.querySelector(arguments[0]); return e ? e.textContent : null;", css);
  const hasDot = () => js("return !!document.querySelector('.side-footer .dot-anchor .update-dot')");
  const buttonIn = (css, text) =>
    js(
      "const [css, text] = arguments; return [...document.querySelectorAll(css + ' button')].find((b) => b.textContent.trim() === text) ?? null;",
      css,
      text,
    );
  const click = async (css, text) => {
    const button = await buttonIn(css, text);
    if (!button) throw new Error(`no button "${text}" in ${css}`);
    await button.click();
  };
  const openedAddresses = () =>
    app
      .log()
      .map((line) => /Tickwell automation: open (\S+)/.exec(line)?.[1])
      .filter(Boolean);

  before(async () => {
    server = await startUpdateServer();
    ({ folder, copy } = await copyUpdateProgram());
    nextBytes = await readFile(NEXT_BIN);
    server.routes.set("/version.json", {
      body: JSON.stringify({ version: NEXT_VERSION, url: `${server.base}/get-it`, notes: "From the site" }),
      type: "application/json",
    });
    app = await launch({ binary: copy, framebuffer: true });
  });

  after(async () => {
    await app?.close();
    server?.server.close();
    // A download held by a failed test would keep the server open.
    server?.server.closeAllConnections();
    if (folder) await rm(folder, { recursive: true, force: true });
  });

  test("a newer version file at start puts the dot on Data, asking only the version file", async () => {
    await waitFor("the dot on Data", hasDot);
    assert.equal(count("/version.json"), 1);
    assert.equal(count("/downloads/latest.json"), 0);
  });

  test("a second start within a day shows the dot again without asking the site", async () => {
    server.requests.length = 0;
    await app.restart();
    await waitFor("the dot on Data", hasDot);
    assert.deepEqual(server.requests, []);
  });

  test("opened with the dot, the panel looks at once and, with no feed, offers the website's download", async () => {
    server.requests.length = 0;
    await js("document.querySelector('.side-footer .dot-anchor').click()");
    await waitFor("the panel", () => js("return !!document.querySelector('.updates-section')"));
    assert.equal(await hasDot(), false);
    await waitFor("Get the update", async () => (await buttonIn(".update-box", "Get the update")) !== null);
    assert.equal(await textOf(".update-box .update-headline"), ` Version ${NEXT_VERSION} is available (you have 0.9.0).`);
    assert.equal(await textOf(".update-box .update-notes"), "From the site");
    // The self-updater was asked first; its missing feed handed over to the version file.
    assert.deepEqual(server.requests, ["/downloads/latest.json", "/version.json"]);
    // Scrolled smoothly until the box sits inside the panel's view.
    await waitFor("the box in view", () =>
      js(`const box = document.querySelector('.update-box').getBoundingClientRect();
          const panel = document.querySelector('.settings .framed-body');
          const view = panel.getBoundingClientRect();
          return panel.scrollTop > 0 && box.top >= view.top && box.bottom <= view.bottom;`),
    );

    await click(".update-box", "Get the update");
    await waitFor("the download address opened", () => openedAddresses().includes(`${server.base}/get-it`));
    await click(".update-box", "See the full changelog →");
    await waitFor("the changelog opened", () => openedAddresses().includes(`${server.base}/changelog`));
  });

  test("Check now finds the signed update; Download & install shows progress and restarts into it", async () => {
    server.routes.set("/downloads/latest.json", { body: feed(server.base, { signature: await sign(folder, nextBytes) }) });
    let release;
    const held = new Promise((resolve) => {
      release = resolve;
    });
    // Half the artifact, then a pause long enough to look at the progress.
    server.routes.set("/files/tickwell", { body: nextBytes, hold: { bytes: nextBytes.length >> 1, until: held } });

    await click(".updates-section", "Check now");
    await waitFor("Download & install", async () => (await buttonIn(".update-box", "Download & install")) !== null);
    assert.equal(await textOf(".update-box .update-headline"), ` Version ${NEXT_VERSION} is available (you have 0.9.0).`);
    assert.equal(await textOf(".update-box .update-notes"), "Test notes");
    assert.equal(await buttonIn(".update-box", "Get the update"), null);
    for (const theme of ["dark", "light"]) {
      await js(`document.documentElement.setAttribute("data-theme", "${theme}")`);
      await screenshotWindow(app, `updates-box-${theme}`);
    }

    const pid = await app.pid();
    const original = (await stat(copy)).ino;
    await click(".update-box", "Download & install");
    // Half the bytes have come: the label and the bar stop at 50%.
    await waitFor("the progress of the held download", async () => (await textOf(".update-progress-label")) === "Downloading… 50%");
    assert.equal(await js("return document.querySelector('.update-bar-fill').style.width"), "50%");
    assert.equal(await js("return document.querySelector('.update-bar').classList.contains('indeterminate')"), false);
    assert.equal(await buttonIn(".update-box", "Download & install"), null);
    await screenshotWindow(app, "updates-progress-light");

    release();
    // The page asks for the restart itself: the same process runs the installed file.
    await waitFor(
      "the process to run the installed program",
      async () => {
        const installed = (await stat(copy)).ino;
        if (installed === original || (await stat(`/proc/${pid}/exe`)).ino !== installed) return false;
        return (await readFile(`/proc/${pid}/cmdline`, "utf8")).split("\0").includes("--automation");
      },
      { timeoutMs: 60_000 },
    );
    assert.equal(sha256(await readFile(copy)), sha256(nextBytes));
  });
});
