import { describe, expect, it } from "vitest";
import { chooseSyncBlock, exportFileName } from "./dataFiles";

describe("exportFileName", () => {
  it.each([
    ["2026-03-05T12:00:00Z", "tickwell-export-2026-03-05.json"],
    // 00:30 in a zone east of UTC is still the previous day in UTC.
    ["2026-03-05T00:30:00+02:00", "tickwell-export-2026-03-04.json"],
    ["2026-12-31T23:59:59Z", "tickwell-export-2026-12-31.json"],
  ])("%s -> %s", (instant, expected) => {
    expect(exportFileName(new Date(instant))).toBe(expected);
  });
});

describe("chooseSyncBlock", () => {
  it.each([
    [null, { kind: "no-folder" }],
    [{ folder: null, lastSeen: 0, remoteSavedAt: 0 }, { kind: "no-folder" }],
    [{ folder: "", lastSeen: 0, remoteSavedAt: 5 }, { kind: "no-folder" }],
    [{ folder: "/s", lastSeen: 100, remoteSavedAt: 100 }, { kind: "up-to-date", folder: "/s", savedAt: 100 }],
    [
      { folder: "/s", lastSeen: 100, remoteSavedAt: 101, remoteDevice: "laptop" },
      { kind: "newer", folder: "/s", savedAt: 101, device: "laptop", conflictFiles: 0 },
    ],
    [{ folder: "/s", lastSeen: 100, remoteSavedAt: 101, remoteDevice: "" }, { kind: "newer", folder: "/s", savedAt: 101, device: null, conflictFiles: 0 }],
    [{ folder: "/s", lastSeen: 100, remoteSavedAt: 101 }, { kind: "newer", folder: "/s", savedAt: 101, device: null, conflictFiles: 0 }],
    [{ folder: "/s", lastSeen: 100, remoteSavedAt: 0 }, { kind: "no-snapshot", folder: "/s" }],
    // The core's content comparison decides over the clocks, both ways.
    [
      { folder: "/s", lastSeen: 100, remoteSavedAt: 50, remoteDevice: "laptop", newToDevice: true },
      { kind: "newer", folder: "/s", savedAt: 50, device: "laptop", conflictFiles: 0 },
    ],
    [{ folder: "/s", lastSeen: 100, remoteSavedAt: 101, newToDevice: false }, { kind: "up-to-date", folder: "/s", savedAt: 101 }],
    // Copies kept by the sync service wait to be merged, also without a snapshot.
    [
      { folder: "/s", lastSeen: 100, remoteSavedAt: null, newToDevice: false, conflictFiles: 2 },
      { kind: "newer", folder: "/s", savedAt: 0, device: null, conflictFiles: 2 },
    ],
    [{ folder: "/s", lastSeen: 100, remoteSavedAt: null }, { kind: "no-snapshot", folder: "/s" }],
  ])("%o", (state, expected) => {
    expect(chooseSyncBlock(state)).toEqual(expected);
  });
});
