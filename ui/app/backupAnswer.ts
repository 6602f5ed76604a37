// The core answers an import or a snapshot load with the workspace it stored
// and, under "safetyBackup", the backup file of the workspace it replaced.
import type { AppData } from "../model/types";

export interface Replacement {
  data: AppData;
  /** Absent from a core that doesn't name its backup. */
  safetyBackup?: string;
}

/** The workspace without the extra key (which must not go back in a save), and the backup's path. */
export function splitReplacement(answer: AppData): Replacement {
  const { safetyBackup, ...data } = answer as AppData & { safetyBackup?: unknown };
  return typeof safetyBackup === "string" && safetyBackup !== "" ? { data, safetyBackup } : { data };
}
