import { afterEach, describe, expect, test, vi } from "vitest";
import { fakeHost, memoryStore } from "./fakeHost";
import { getNewRelease, resetNewReleaseForTests } from "./newRelease";
import { resetStartupCheckForTests, startupUpdateCheck } from "./startup";

const NOW = 1_800_000_000_000;

function inTheShell() {
  vi.stubGlobal("window", { __TICKWELL__: { invoke: vi.fn(), listen: vi.fn() } });
}

afterEach(() => {
  vi.unstubAllGlobals();
  resetStartupCheckForTests();
  resetNewReleaseForTests();
});

describe("the check at page start", () => {
  test("outside the shell it asks nothing and finds nothing", async () => {
    vi.stubGlobal("window", {});
    const { host, calls } = fakeHost({ versionFile: { status: 200, body: '{"version":"2.0.0"}' } });
    expect(await startupUpdateCheck({ host, store: memoryStore(), now: () => NOW })).toBe(false);
    expect(calls).toEqual([]);
    expect(getNewRelease()).toBe(false);
  });

  test("a newer version sets newRelease, and later calls share the one answer", async () => {
    inTheShell();
    const { host, calls } = fakeHost({ versionFile: { status: 200, body: '{"version":"2.0.0"}' } });
    const deps = { host, store: memoryStore(), now: () => NOW };
    const [first, second] = await Promise.all([startupUpdateCheck(deps), startupUpdateCheck(deps)]);
    expect([first, second, await startupUpdateCheck(deps)]).toEqual([true, true, true]);
    expect(calls.filter((c) => c === "fetchVersionFile")).toHaveLength(1);
    expect(getNewRelease()).toBe(true);
  });

  test("the same version leaves newRelease unset", async () => {
    inTheShell();
    const { host } = fakeHost({ versionFile: { status: 200, body: '{"version":"0.9.0"}' } });
    expect(await startupUpdateCheck({ host, store: memoryStore(), now: () => NOW })).toBe(false);
    expect(getNewRelease()).toBe(false);
  });
});
