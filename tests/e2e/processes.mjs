// Child processes for the end-to-end harness. Every child starts in a process
// group of its own so that teardown can end it together with whatever it
// spawned (WebKitWebDriver starts the app, the app starts WebKit's helpers).
import { spawn } from "node:child_process";
import { createServer } from "node:net";
import { setTimeout as sleep } from "node:timers/promises";

/** Every group still alive, so that an abrupt exit can still end them. */
const liveGroups = new Set();

process.on("exit", () => {
  for (const pgid of liveGroups) signalGroup(pgid, "SIGKILL");
});

function signalGroup(pgid, signal) {
  try {
    process.kill(-pgid, signal);
    return true;
  } catch {
    return false; // already gone
  }
}

function groupAlive(pgid) {
  return signalGroup(pgid, 0);
}

/**
 * Spawns a command as the leader of a new process group. The returned record
 * keeps the last lines of its output for failure messages.
 */
export function startGroup(command, args, { env, stdio = ["ignore", "pipe", "pipe"] } = {}) {
  const child = spawn(command, args, { env, stdio, detached: true });
  const record = { name: command, child, pgid: child.pid, log: [] };
  if (child.pid === undefined) {
    throw new Error(`could not start ${command}`);
  }
  liveGroups.add(child.pid);
  record.reaper = startReaper(child.pid);
  const keep = (chunk) => {
    record.log.push(...String(chunk).split("\n").filter(Boolean));
    if (record.log.length > 200) record.log.splice(0, record.log.length - 200);
  };
  for (const stream of [child.stdout, child.stderr]) {
    stream?.setEncoding("utf8");
    stream?.on("data", keep);
  }
  return record;
}

/**
 * A watchdog that kills the group once this Node process is gone. It covers
 * what no handler here can: a test runner killed by a timeout or a signal.
 */
function startReaper(pgid) {
  return watchdog(`kill -s KILL -- "-${pgid}" 2>/dev/null`);
}

/** Removes a folder once this Node process is gone; call the result to cancel. */
export function removeWhenGone(path) {
  const reaper = watchdog('rm -rf -- "$2"', path);
  return () => signalGroup(reaper.pid, "SIGKILL");
}

function watchdog(action, arg = "") {
  const script = `while kill -0 "$1" 2>/dev/null; do sleep 1; done; ${action}`;
  const reaper = spawn("sh", ["-c", script, "reaper", String(process.pid), arg], { detached: true, stdio: "ignore" });
  reaper.unref();
  return reaper;
}

/** Ends a process group: SIGTERM, then SIGKILL for anything that lingers. */
export async function stopGroup(record, graceMs = 3000) {
  if (!record) return;
  const { pgid } = record;
  if (signalGroup(pgid, "SIGTERM")) {
    const deadline = Date.now() + graceMs;
    while (Date.now() < deadline && groupAlive(pgid)) await sleep(50);
    if (groupAlive(pgid)) signalGroup(pgid, "SIGKILL");
  }
  liveGroups.delete(pgid);
  // The group is gone, so its watchdog must not outlive us and hit a reused id.
  if (record.reaper?.pid) signalGroup(record.reaper.pid, "SIGKILL");
}

/** Polls `probe` until it returns a value other than undefined/false. */
export async function waitFor(what, probe, { timeoutMs = 60_000, intervalMs = 100 } = {}) {
  const deadline = Date.now() + timeoutMs;
  let lastError;
  for (;;) {
    try {
      const value = await probe();
      if (value !== undefined && value !== false) return value;
    } catch (error) {
      lastError = error;
    }
    if (Date.now() >= deadline) {
      const cause = lastError ? ` (last error: ${lastError.message ?? lastError})` : "";
      throw new Error(`timed out after ${timeoutMs} ms waiting for ${what}${cause}`);
    }
    await sleep(intervalMs);
  }
}

/** Resolves with the first line a readable stream produces. */
export function firstLine(stream, what, timeoutMs) {
  return new Promise((resolve, reject) => {
    let text = "";
    const timer = setTimeout(() => finish(new Error(`timed out waiting for ${what}`)), timeoutMs);
    const onData = (chunk) => {
      text += chunk;
      const end = text.indexOf("\n");
      if (end >= 0) finish(null, text.slice(0, end).trim());
    };
    const onEnd = () => finish(new Error(`${what}: stream closed before a line arrived`));
    function finish(error, line) {
      clearTimeout(timer);
      stream.off("data", onData);
      stream.off("end", onEnd);
      if (error) reject(error);
      else resolve(line);
    }
    stream.setEncoding("utf8");
    stream.on("data", onData);
    stream.on("end", onEnd);
  });
}

/** A TCP port on the loopback that was free a moment ago. */
export function freePort() {
  return new Promise((resolve, reject) => {
    const server = createServer();
    server.unref();
    server.on("error", reject);
    server.listen(0, "127.0.0.1", () => {
      const { port } = server.address();
      server.close(() => resolve(port));
    });
  });
}
