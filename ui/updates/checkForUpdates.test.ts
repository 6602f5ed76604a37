import { describe, expect, test } from "vitest";
import { checkForUpdates, installPendingUpdate, type PendingSlot } from "./checkForUpdates";
import { fakeHost } from "./fakeHost";
import type { PendingUpdate } from "./host";

const update: PendingUpdate = { rid: 7, version: "0.9.1", currentVersion: "0.9.0", body: "Fixes", date: "" };

describe("checkForUpdates", () => {
  test("an update from the self-updater can be installed in the app and is held as pending", async () => {
    const { host } = fakeHost({ check: update });
    const pending: PendingSlot = { update: null };
    const result = await checkForUpdates({ host, platform: "Linux x86_64", pending });
    expect(result).toEqual({
      current: "0.9.0",
      latest: "0.9.1",
      url: "https://tickwell.example/download",
      notes: "Fixes",
      updateAvailable: true,
      canInstallInApp: true,
    });
    expect(pending.update).toBe(update);
  });

  test("no update: the running version twice; the old pending update is forgotten and released", async () => {
    const { host, calls } = fakeHost({ check: null });
    const pending: PendingSlot = { update };
    const result = await checkForUpdates({ host, platform: "Linux", pending });
    expect(result).toMatchObject({ current: "0.9.0", latest: "0.9.0", notes: null, updateAvailable: false });
    expect(pending.update).toBeNull();
    expect(calls).toContain("release:7");
  });

  test("empty release notes become none", async () => {
    const { host } = fakeHost({ check: { ...update, body: "" } });
    expect((await checkForUpdates({ host, platform: "Linux", pending: { update: null } })).notes).toBeNull();
  });

  test("a failing self-updater hands over to the version file", async () => {
    const { host } = fakeHost({
      check: new Error("Tickwell was installed by the system's package manager; update it there"),
      versionFile: { status: 200, body: '{"version":"1.0.0","url":"https://x.example/get","notes":"New"}' },
    });
    const result = await checkForUpdates({ host, platform: "Linux", pending: { update: null } });
    expect(result).toEqual({
      current: "0.9.0",
      latest: "1.0.0",
      url: "https://x.example/get",
      notes: "New",
      updateAvailable: true,
      canInstallInApp: false,
    });
  });

  test("on macOS only the version file is asked", async () => {
    const { host, calls } = fakeHost({ check: update });
    const result = await checkForUpdates({ host, platform: "MacIntel", pending: { update: null } });
    expect(calls).not.toContain("checkForUpdate");
    expect(result.canInstallInApp).toBe(false);
  });

  test("a version file without a version reports the latest version with latest empty", async () => {
    const { host } = fakeHost({ check: new Error("no"), versionFile: { status: 200, body: "{}" } });
    const result = await checkForUpdates({ host, platform: "Linux", pending: { update: null } });
    expect(result).toMatchObject({ latest: "", updateAvailable: false, url: "https://tickwell.example/download" });
  });

  test.each([
    ["a non-success status", { status: 503, body: "" }, "version check failed (503)"],
    ["a body that is not JSON", { status: 200, body: "<html>" }, undefined],
    ["no site in this build", new Error("No update site is set in this build"), "No update site is set in this build"],
  ])("the version file check fails on %s", async (_name, versionFile, message) => {
    const { host } = fakeHost({ check: new Error("no"), versionFile });
    const check = checkForUpdates({ host, platform: "Linux", pending: { update: null } });
    if (message) await expect(check).rejects.toThrow(message);
    else await expect(check).rejects.toThrow();
  });
});

describe("installPendingUpdate", () => {
  test("without a pending update it fails with no_pending_update", async () => {
    const { host, calls } = fakeHost();
    await expect(installPendingUpdate(() => {}, { host, pending: { update: null } })).rejects.toThrow("no_pending_update");
    expect(calls).toEqual([]);
  });

  test("reports progress, then restarts", async () => {
    const { host, calls } = fakeHost({
      events: [
        { event: "Started", data: { contentLength: 400 } },
        { event: "Progress", data: { chunkLength: 100 } },
        { event: "Progress", data: { chunkLength: 300 } },
        { event: "Finished" },
      ],
    });
    const reported: number[] = [];
    await installPendingUpdate((p) => reported.push(p), { host, pending: { update } });
    expect(reported).toEqual([0, 0.25, 1, 1]);
    expect(calls).toEqual(["downloadAndInstall:7", "restart"]);
  });

  test("a failed install does not restart", async () => {
    const { host, calls } = fakeHost({ install: new Error("the update's signature does not match its content") });
    await expect(installPendingUpdate(() => {}, { host, pending: { update } })).rejects.toThrow("signature");
    expect(calls).not.toContain("restart");
  });
});
