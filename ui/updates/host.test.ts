import { afterEach, describe, expect, test, vi } from "vitest";
import { bridgeUpdateHost, type DownloadEvent, type PendingUpdate } from "./host";

const update: PendingUpdate = { rid: 3, version: "0.9.1", currentVersion: "0.9.0", body: "", date: "" };

afterEach(() => {
  vi.unstubAllGlobals();
});

describe("the bridge's update host", () => {
  test("hands on only its own update's progress and unsubscribes afterwards", async () => {
    let deliver: (payload: unknown) => void = () => {};
    const unlisten = vi.fn();
    const invoke = vi.fn(async (command: string, args?: Record<string, unknown>) => {
      expect(command).toBe("updater:download-and-install");
      expect(args).toEqual({ rid: 3 });
      deliver({ rid: 9, event: "Started", data: { contentLength: 1 } }); // another update's
      deliver({ rid: 3, event: "Started", data: { contentLength: 10 } });
      deliver({ rid: 3, event: "Progress", data: { chunkLength: 10 } });
      deliver({ rid: 3, event: "Finished", data: {} });
      return null;
    });
    const listen = vi.fn(async (event: string, handler: (payload: unknown) => void) => {
      expect(event).toBe("updater-progress");
      deliver = handler;
      return unlisten;
    });
    vi.stubGlobal("window", { __TICKWELL__: { invoke, listen } });

    const events: DownloadEvent[] = [];
    await bridgeUpdateHost.downloadAndInstall(update, (event) => events.push(event));
    expect(events.map((e) => e.event)).toEqual(["Started", "Progress", "Finished"]);
    expect(events[0].data).toEqual({ contentLength: 10 });
    expect(unlisten).toHaveBeenCalledTimes(1);
  });

  test("unsubscribes also when the install fails", async () => {
    const unlisten = vi.fn();
    vi.stubGlobal("window", {
      __TICKWELL__: {
        invoke: vi.fn().mockRejectedValue("the update's signature does not match its content"),
        listen: vi.fn().mockResolvedValue(unlisten),
      },
    });
    await expect(bridgeUpdateHost.downloadAndInstall(update, () => {})).rejects.toBe(
      "the update's signature does not match its content",
    );
    expect(unlisten).toHaveBeenCalledTimes(1);
  });
});
