import { describe, expect, test } from "vitest";
import type { DownloadEvent } from "./host";
import { progressBarPercent, progressLabel, progressTracker } from "./progress";

function run(events: DownloadEvent[]): number[] {
  const reported: number[] = [];
  const handle = progressTracker((p) => reported.push(p));
  events.forEach(handle);
  return reported;
}

describe("download progress", () => {
  test("with a content length: the share downloaded, capped at 1", () => {
    expect(
      run([
        { event: "Started", data: { contentLength: 1000 } },
        { event: "Progress", data: { chunkLength: 250 } },
        { event: "Progress", data: { chunkLength: 500 } },
        { event: "Progress", data: { chunkLength: 500 } }, // more than announced
        { event: "Finished" },
      ]),
    ).toEqual([0, 0.25, 0.75, 1, 1]);
  });

  test.each([
    ["no content length", {}],
    ["a content length of 0", { contentLength: 0 }],
  ])("with %s: -1 until Finished", (_name, data) => {
    expect(
      run([
        { event: "Started", data },
        { event: "Progress", data: { chunkLength: 4096 } },
        { event: "Progress", data: { chunkLength: 4096 } },
        { event: "Finished" },
      ]),
    ).toEqual([-1, -1, -1, 1]);
  });

  test.each([
    [-1, null, "Downloading…"],
    [0, 0, "Downloading… 0%"],
    [0.424, 42, "Downloading… 42%"],
    [0.996, 100, "Downloading… 100%"],
    [1, 100, "Restarting…"],
  ])("progress %d: bar %s, label %s", (progress, bar, label) => {
    expect(progressBarPercent(progress)).toBe(bar);
    expect(progressLabel(progress)).toBe(label);
  });
});
