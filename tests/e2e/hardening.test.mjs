// What the page may load and run, and what the bridge takes: frames and
// requests to other origins reach nothing, and a message that is more than
// one JSON document is refused.
import assert from "node:assert/strict";
import { createServer } from "node:http";
import { after, before, describe, test } from "node:test";
import { launch } from "./harness.mjs";
import { smallWorkspace } from "./workspaces.mjs";

/** An HTTP server on the loopback address that counts what reaches it. */
async function startWitness() {
  const requests = [];
  const server = createServer((request, response) => {
    requests.push(`${request.method} ${request.url}`);
    response.writeHead(200, { "Content-Type": "text/plain", "Access-Control-Allow-Origin": "*" });
    response.end("reached");
  });
  server.on("upgrade", (request, socket) => {
    requests.push(`UPGRADE ${request.url}`);
    socket.destroy();
  });
  await new Promise((resolve) => server.listen(0, "127.0.0.1", resolve));
  const { port } = server.address();
  return {
    origin: `http://127.0.0.1:${port}`,
    requests,
    close: () => new Promise((resolve) => server.close(resolve)),
  };
}

// Runs in the page: every kind of request to the witness that a page can
// make, then waits a little so that anything not blocked has arrived.
const REACH_OUT_SCRIPT = `
const [origin, done] = arguments;
const outcomes = {};
const settle = (name, promise) => promise.then(() => { outcomes[name] = "answered"; }, () => { outcomes[name] = "blocked"; });
const pending = [
  settle("fetch", fetch(origin + "/fetch")),
  settle("xhr", new Promise((resolve, reject) => {
    const x = new XMLHttpRequest();
    x.open("GET", origin + "/xhr");
    x.onload = resolve; x.onerror = reject;
    x.send();
  })),
];
const img = new Image(); img.src = origin + "/image.png"; document.body.append(img);
const script = document.createElement("script"); script.src = origin + "/script.js"; document.head.append(script);
const style = document.createElement("link"); style.rel = "stylesheet"; style.href = origin + "/style.css"; document.head.append(style);
const frame = document.createElement("iframe"); frame.src = origin + "/frame.html"; document.body.append(frame);
try { navigator.sendBeacon(origin + "/beacon", "x"); } catch (e) {}
try { const ws = new WebSocket(origin.replace("http", "ws") + "/socket"); ws.onerror = () => {}; } catch (e) {}
Promise.all(pending).then(() => setTimeout(() => done(outcomes), 1500));
`;

// Runs in the page: frames whose documents try to post to the bridge's
// message handler directly (a srcdoc frame, a sandboxed one, an about:blank
// frame written into) and an inline script in the page itself. Whatever
// reaches the core reports back to the page with the sender's name.
const FRAMES_SCRIPT = `
const [done] = arguments;
const empty = JSON.stringify({ cmd: "save_data", args: { data: { projects: [], tasks: [], notes: [] } } });
const post = (name) =>
  "window.webkit.messageHandlers.ipc.postMessage(" + JSON.stringify(empty) + ").then(function (r) {" +
  " (window.parent || window).postMessage(" + JSON.stringify(name) + " + ': ' + r, '*'); });";
const replies = [];
window.addEventListener("message", (event) => { if (typeof event.data === "string") replies.push(event.data); });
const violations = [];
document.addEventListener("securitypolicyviolation", (event) => violations.push(event.violatedDirective));

const srcdoc = document.createElement("iframe");
srcdoc.srcdoc = "<script>" + post("srcdoc") + "<\\/script>";
document.body.append(srcdoc);

const sandboxed = document.createElement("iframe");
sandboxed.setAttribute("sandbox", "allow-scripts");
sandboxed.srcdoc = "<script>" + post("sandboxed") + "<\\/script>";
document.body.append(sandboxed);

const blank = document.createElement("iframe");
document.body.append(blank);
try {
  const inner = blank.contentDocument.createElement("script");
  inner.textContent = post("about:blank");
  blank.contentDocument.body.append(inner);
} catch (e) {}

const inline = document.createElement("script");
inline.textContent = "window.__tickwellInlineRan = true; " + post("inline");
document.body.append(inline);

setTimeout(() => done({ replies, inlineRan: window.__tickwellInlineRan === true, violations }), 2000);
`;

// Posts a raw text to the bridge's message handler and hands back the reply.
const RAW_POST_SCRIPT = `
const [text, done] = arguments;
window.webkit.messageHandlers.ipc.postMessage(text).then(
  (reply) => done({ reply }),
  (error) => done({ rejected: String(error) }),
);
`;

describe("what the page may load and what the bridge takes", () => {
  /** @type {Awaited<ReturnType<typeof launch>>} */
  let app;
  let witness;

  before(async () => {
    witness = await startWitness();
    app = await launch();
  });

  after(async () => {
    await app?.close();
    await witness?.close();
  });

  test("the page runs under its content security policy", async () => {
    // The page's own script and stylesheet load from its origin and render.
    const state = await app.driver.executeScript(`
      const root = document.getElementById("root");
      return {
        rendered: root !== null && root.childElementCount > 0,
        sheets: document.styleSheets.length,
        rules: [...document.styleSheets].reduce((sum, sheet) => sum + sheet.cssRules.length, 0),
        scripts: [...document.scripts].map((s) => new URL(s.src).protocol),
      };`);
    assert.equal(state.rendered, true);
    assert.ok(state.sheets >= 1, "the page's stylesheet did not load");
    // A stylesheet refused for its type still counts as a sheet, but an empty one.
    assert.ok(state.rules > 0, "the page's stylesheet loaded with no rules");
    assert.deepEqual([...new Set(state.scripts)], ["tickwell:"]);
    // A style set through the object model, as the page's components do, applies.
    const width = await app.driver.executeScript(`
      const probe = document.createElement("div");
      probe.style.width = "123px";
      document.body.append(probe);
      const value = getComputedStyle(probe).width;
      probe.remove();
      return value;`);
    assert.equal(width, "123px");
  });

  test("requests to a loopback server reach nothing", async () => {
    const outcomes = await app.driver.executeAsyncScript(REACH_OUT_SCRIPT, witness.origin);
    assert.deepEqual(outcomes, { fetch: "blocked", xhr: "blocked" });
    assert.deepEqual(witness.requests, []);
  });

  test("frames and inline scripts can't reach the bridge", async () => {
    const workspace = smallWorkspace();
    await app.call("save_data", { data: workspace });

    const outcome = await app.driver.executeAsyncScript(FRAMES_SCRIPT);
    assert.deepEqual(outcome.replies, [], "the bridge answered");
    assert.equal(outcome.inlineRan, false, "an inline script ran");
    assert.ok(outcome.violations.some((d) => d.startsWith("script-src")), `no script-src violation in ${outcome.violations}`);

    // The core replaced nothing.
    assert.deepEqual(await app.call("load_data"), workspace);
    // The page and its bridge still work.
    assert.deepEqual(await app.invoke("app:version"), { ok: true, value: "0.9.0" });
  });

  test("a message must be exactly one JSON document", async () => {
    const workspace = await app.call("load_data");
    const cases = [
      { text: '{"cmd":"load_data"}\u0000garbage', ok: false },
      { text: '{"cmd":"load_data"}\u0000', ok: false },
      { text: '{"cmd":"save_data","args":{"data":{"projects":[],"tasks":[],"notes":[]}}}\u0000', ok: false },
      { text: '{"cmd":"load_data"} {"cmd":"load_data"}', ok: false },
      { text: '{"cmd":"load_data"}\n', ok: true },
    ];
    for (const c of cases) {
      const outcome = await app.driver.executeAsyncScript(RAW_POST_SCRIPT, c.text);
      assert.equal(typeof outcome.reply, "string", JSON.stringify(outcome));
      const reply = JSON.parse(outcome.reply);
      if (c.ok) {
        assert.deepEqual(reply, { ok: workspace }, JSON.stringify(c.text));
      } else {
        assert.ok(!("ok" in reply), `answered ok: ${JSON.stringify(c.text)}`);
        assert.match(reply.error, /^invalid bridge request: /, JSON.stringify(c.text));
      }
    }
    assert.deepEqual(await app.call("load_data"), workspace);
  });
});
