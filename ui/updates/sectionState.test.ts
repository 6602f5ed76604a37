import { afterEach, describe, expect, test, vi } from "vitest";
import type { UpdateCheckResult } from "./checkForUpdates";
import { getNewRelease, resetNewReleaseForTests, setNewRelease, subscribeNewRelease } from "./newRelease";
import { chooseUpdatesView, initialUpdatesSectionState, shouldRevealResult, type UpdatesSectionState } from "./sectionState";

const latest: UpdateCheckResult = {
  current: "0.9.0",
  latest: "0.9.0",
  url: "https://tickwell.example/download",
  notes: null,
  updateAvailable: false,
  canInstallInApp: false,
};
const available: UpdateCheckResult = { ...latest, latest: "1.0.0", notes: "New things", updateAvailable: true };

function state(changes: Partial<UpdatesSectionState>): UpdatesSectionState {
  return { ...initialUpdatesSectionState, ...changes };
}

describe("the Updates section's state choice", () => {
  test.each([
    ["nothing yet", state({}), false, { kind: "nothing" }],
    ["a manual check running", state({ checking: true }), false, { kind: "nothing" }],
    ["a check because of newRelease", state({ checking: true }), true, { kind: "fetching" }],
    ["on the latest version", state({ result: latest }), true, { kind: "latest", current: "0.9.0" }],
    [
      "an update the app can install",
      state({ result: { ...available, canInstallInApp: true } }),
      false,
      { kind: "available", latest: "1.0.0", current: "0.9.0", notes: "New things", action: "install", url: latest.url },
    ],
    [
      "an update only the website has",
      state({ result: { ...available, notes: "" } }),
      false,
      { kind: "available", latest: "1.0.0", current: "0.9.0", notes: null, action: "get", url: latest.url },
    ],
    [
      "installing",
      state({ result: { ...available, canInstallInApp: true }, installing: true, progress: 0.5 }),
      false,
      { kind: "available", latest: "1.0.0", current: "0.9.0", notes: "New things", action: "progress", url: latest.url },
    ],
  ])("%s", (_name, sectionState, newRelease, body) => {
    expect(chooseUpdatesView(sectionState, newRelease).body).toEqual(body);
  });

  test("an error shows as its own line beside whatever else shows", () => {
    const text = "The update couldn't be installed. You can download it from the website instead.";
    const view = chooseUpdatesView(state({ result: { ...available, canInstallInApp: true }, error: text }), false);
    expect(view.error).toBe(text);
    expect(view.body).toMatchObject({ kind: "available", action: "install" });
    expect(chooseUpdatesView(state({}), false).error).toBeNull();
  });

  test("only an available update found because of newRelease is scrolled into view", () => {
    expect(shouldRevealResult(available, true)).toBe(true);
    expect(shouldRevealResult(available, false)).toBe(false);
    expect(shouldRevealResult(latest, true)).toBe(false);
    expect(shouldRevealResult(null, true)).toBe(false);
  });
});

describe("newRelease", () => {
  afterEach(resetNewReleaseForTests);

  test("is set once and stays set, telling its subscribers", () => {
    const notify = vi.fn();
    const unsubscribe = subscribeNewRelease(notify);
    expect(getNewRelease()).toBe(false);
    setNewRelease();
    setNewRelease();
    expect(getNewRelease()).toBe(true);
    expect(notify).toHaveBeenCalledTimes(1);
    unsubscribe();
  });
});
