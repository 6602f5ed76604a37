import { describe, expect, it } from "vitest";
import { mergeReportSentence } from "./mergeReport";
import type { MergeReport } from "./types";

const none = { added: 0, changed: 0, removed: 0 };
const report = (over: Partial<MergeReport>): MergeReport => ({
  device: "laptop",
  projects: none,
  tasks: none,
  notes: none,
  taskConflicts: 0,
  noteConflicts: 0,
  conflictFiles: 0,
  ...over,
});

describe("mergeReportSentence", () => {
  it.each([
    [
      "the usual case",
      report({ tasks: { added: 4, changed: 2, removed: 1 }, taskConflicts: 1 }),
      "Merged from laptop: 4 tasks added, 2 changed, 1 removed. 1 task was changed on both devices; both versions are kept.",
    ],
    ["one of each, noun with the first number", report({ tasks: { added: 0, changed: 1, removed: 1 } }), "Merged from laptop: 1 task changed, 1 removed."],
    [
      "every kind",
      report({ tasks: { added: 1, changed: 0, removed: 0 }, projects: { added: 2, changed: 0, removed: 0 }, notes: { added: 0, changed: 0, removed: 3 } }),
      "Merged from laptop: 1 task added; 2 projects added; 3 notes removed.",
    ],
    ["nothing", report({}), "Merged from laptop: nothing new came in."],
    ["no device name", report({ device: "" }), "Merged from another device: nothing new came in."],
    [
      "conflicts of tasks and notes",
      report({ taskConflicts: 2, noteConflicts: 1 }),
      "Merged from laptop: nothing new came in. 2 tasks and 1 note were changed on both devices; both versions of each are kept.",
    ],
    [
      "conflict copies of the sync service",
      report({ conflictFiles: 2 }),
      "Merged from laptop: nothing new came in. 2 conflict copies left by the sync service were merged too and moved to the backups folder.",
    ],
    [
      "one conflict copy",
      report({ conflictFiles: 1, noteConflicts: 1 }),
      "Merged from laptop: nothing new came in. 1 note was changed on both devices; both versions are kept. 1 conflict copy left by the sync service was merged too and moved to the backups folder.",
    ],
  ])("%s", (_name, given, expected) => {
    expect(mergeReportSentence(given)).toBe(expected);
  });
});
