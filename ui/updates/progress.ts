// The download's progress as the Updates section shows it.
import type { DownloadEvent } from "./host";

/**
 * Turns download events into progress values: 0…1 with a known total, −1
 * while the total is unknown, 1 once finished.
 */
export function progressTracker(report: (progress: number) => void): (event: DownloadEvent) => void {
  let downloaded = 0;
  let total = 0;
  return (event) => {
    switch (event.event) {
      case "Started":
        total = event.data?.contentLength ?? 0;
        report(total > 0 ? 0 : -1);
        break;
      case "Progress":
        downloaded += event.data.chunkLength;
        report(total > 0 ? Math.min(downloaded / total, 1) : -1);
        break;
      case "Finished":
        report(1);
        break;
    }
  };
}

/** The bar's fill in whole percent, or null for the endless sliding segment. */
export function progressBarPercent(progress: number): number | null {
  return progress >= 0 ? Math.round(progress * 100) : null;
}

export function progressLabel(progress: number): string {
  if (progress >= 1) return "Restarting…";
  if (progress >= 0) return `Downloading… ${Math.round(progress * 100)}%`;
  return "Downloading…";
}
