import { describe, expect, test } from "vitest";
import {
  AUTOCHECK_CACHE_KEY,
  AUTOCHECK_KEY,
  autoCheckForUpdate,
  readAutoCheckPreference,
  writeAutoCheckPreference,
} from "./autoCheck";
import { fakeHost, memoryStore } from "./fakeHost";

const HOUR = 3_600_000;
const NOW = 1_800_000_000_000;

function cacheOf(ts: number, latest: string) {
  return { [AUTOCHECK_CACHE_KEY]: JSON.stringify({ ts, latest }) };
}

describe("the automatic check's cache", () => {
  test.each([
    ["23 hours old: no request", NOW - 23 * HOUR, false],
    ["just under 24 hours: no request", NOW - 24 * HOUR + 1, false],
    ["24 hours old: fetched again", NOW - 24 * HOUR, true],
    ["a week old: fetched again", NOW - 7 * 24 * HOUR, true],
    ["a time stamp in the future counts as fresh", NOW + 5 * HOUR, false],
  ])("%s", async (_name, ts, fetches) => {
    const { host, calls } = fakeHost({ versionFile: { status: 200, body: '{"version":"1.0.0"}' } });
    const store = memoryStore(cacheOf(ts, "0.9.5"));
    const newer = await autoCheckForUpdate({ host, store, now: () => NOW });
    expect(calls.includes("fetchVersionFile")).toBe(fetches);
    expect(newer).toBe(true); // 0.9.5 cached, 1.0.0 fetched: both newer than 0.9.0
    if (fetches) expect(JSON.parse(store.values.get(AUTOCHECK_CACHE_KEY)!)).toEqual({ ts: NOW, latest: "1.0.0" });
  });

  test("after updating to the cached version, no dot and no request", async () => {
    const { host, calls } = fakeHost({ version: "1.0.0" });
    const newer = await autoCheckForUpdate({ host, store: memoryStore(cacheOf(NOW - HOUR, "1.0.0")), now: () => NOW });
    expect(newer).toBe(false);
    expect(calls).not.toContain("fetchVersionFile");
  });

  test.each([
    ["not JSON", "{"],
    ["not an object", "5"],
    ["no time stamp", '{"latest":"2.0.0"}'],
    ["a text time stamp", '{"ts":"yesterday","latest":"2.0.0"}'],
  ])("a cache that is %s counts as absent", async (_name, text) => {
    const { host, calls } = fakeHost({ versionFile: { status: 200, body: '{"version":"0.9.0"}' } });
    const newer = await autoCheckForUpdate({ host, store: memoryStore({ [AUTOCHECK_CACHE_KEY]: text }), now: () => NOW });
    expect(calls).toContain("fetchVersionFile");
    expect(newer).toBe(false);
  });
});

describe("the automatic check", () => {
  test('with the preference "off" it asks nothing at all', async () => {
    const { host, calls } = fakeHost();
    const store = memoryStore({ [AUTOCHECK_KEY]: "off" });
    expect(await autoCheckForUpdate({ host, store, now: () => NOW })).toBe(false);
    expect(calls).toEqual([]);
  });

  test.each([
    ["a non-success status", { status: 404, body: '{"version":"2.0.0"}' }],
    ["a body that is not JSON", { status: 200, body: "<html>" }],
    ["an empty version", { status: 200, body: '{"version":""}' }],
    ["no version", { status: 200, body: '{"url":"https://x"}' }],
    ["no network", new Error("Could not fetch the version file: no route")],
  ])("%s gives false and writes no cache", async (_name, versionFile) => {
    const { host } = fakeHost({ versionFile });
    const store = memoryStore();
    expect(await autoCheckForUpdate({ host, store, now: () => NOW })).toBe(false);
    expect(store.values.has(AUTOCHECK_CACHE_KEY)).toBe(false);
  });

  test("a newer version answers true; the same or older false", async () => {
    for (const [version, expected] of [["0.10.0", true], ["0.9.0", false], ["0.8.9", false]] as const) {
      const { host } = fakeHost({ versionFile: { status: 200, body: JSON.stringify({ version }) } });
      expect(await autoCheckForUpdate({ host, store: memoryStore(), now: () => NOW })).toBe(expected);
    }
  });

  test("a store that can't be written or read still answers", async () => {
    const { host } = fakeHost({ versionFile: { status: 200, body: '{"version":"1.0.0"}' } });
    const broken = {
      getItem: () => {
        throw new Error("denied");
      },
      setItem: () => {
        throw new Error("denied");
      },
    };
    expect(await autoCheckForUpdate({ host, store: broken, now: () => NOW })).toBe(true);
  });
});

describe("the automatic-check preference", () => {
  test("is on unless it says off, and a click writes on or off", () => {
    const store = memoryStore();
    expect(readAutoCheckPreference(store)).toBe(true);
    writeAutoCheckPreference(store, false);
    expect(store.values.get(AUTOCHECK_KEY)).toBe("off");
    expect(readAutoCheckPreference(store)).toBe(false);
    writeAutoCheckPreference(store, true);
    expect(store.values.get(AUTOCHECK_KEY)).toBe("on");
    expect(readAutoCheckPreference(memoryStore({ [AUTOCHECK_KEY]: "whatever" }))).toBe(true);
  });
});
