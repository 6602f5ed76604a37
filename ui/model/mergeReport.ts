// The plain-words account of a sync merge, for the settings panel and a notice.
import type { MergeCounts, MergeReport } from "./types";

function counted(n: number, one: string, many: string): string {
  return `${n} ${n === 1 ? one : many}`;
}

/** "4 tasks added, 2 changed, 1 removed": the noun goes with the first number. */
function kindPhrase(counts: MergeCounts, one: string, many: string): string | null {
  const parts: string[] = [];
  for (const [n, verb] of [
    [counts.added, "added"],
    [counts.changed, "changed"],
    [counts.removed, "removed"],
  ] as const) {
    if (n > 0) parts.push(parts.length === 0 ? `${counted(n, one, many)} ${verb}` : `${n} ${verb}`);
  }
  return parts.length ? parts.join(", ") : null;
}

function conflictSentence(tasks: number, notes: number): string | null {
  const named = [tasks ? counted(tasks, "task", "tasks") : null, notes ? counted(notes, "note", "notes") : null].filter(
    (part): part is string => part !== null,
  );
  if (!named.length) return null;
  const single = tasks + notes === 1;
  return `${named.join(" and ")} ${single ? "was" : "were"} changed on both devices; ${
    single ? "both versions are kept" : "both versions of each are kept"
  }.`;
}

/**
 * "Merged from laptop: 4 tasks added, 2 changed, 1 removed. 1 task was changed
 * on both devices; both versions are kept."
 */
export function mergeReportSentence(report: MergeReport): string {
  const from = report.device ? report.device : "another device";
  const kinds = [
    kindPhrase(report.tasks, "task", "tasks"),
    kindPhrase(report.projects, "project", "projects"),
    kindPhrase(report.notes, "note", "notes"),
  ].filter((part): part is string => part !== null);
  const sentences = [`Merged from ${from}: ${kinds.length ? kinds.join("; ") : "nothing new came in"}.`];
  const conflicts = conflictSentence(report.taskConflicts, report.noteConflicts);
  if (conflicts) sentences.push(conflicts);
  if (report.conflictFiles > 0) {
    sentences.push(
      report.conflictFiles === 1
        ? "1 conflict copy left by the sync service was merged too and moved to the backups folder."
        : `${report.conflictFiles} conflict copies left by the sync service were merged too and moved to the backups folder.`,
    );
  }
  return sentences.join(" ");
}
