// @vitest-environment jsdom
// The root's update wiring inside a fake shell: the check at start lights the
// "Data" dot, opening the panel clears the dot but keeps `newRelease`, so the
// panel looks for the details at every opening.
import { act, cleanup, fireEvent, render, screen } from "@testing-library/react";
import { afterEach, beforeEach, describe, expect, it } from "vitest";
import type { TickwellHost } from "../bridge";
import { AUTOCHECK_CACHE_KEY, AUTOCHECK_KEY } from "../updates/autoCheck";
import { resetNewReleaseForTests } from "../updates/newRelease";
import { resetStartupCheckForTests } from "../updates/startup";
import type { AppData } from "../model/types";
import { App } from "./App";

const workspace: AppData = { projects: [], tasks: [], notes: [] };

function installShell(versionFile: string) {
  const commands: string[] = [];
  const host: TickwellHost = {
    invoke: (command) => {
      commands.push(command);
      switch (command) {
        case "load_data":
          return Promise.resolve(workspace);
        case "save_data":
        case "take_inbox_entries":
          return Promise.resolve(command === "save_data" ? null : []);
        case "get_sync_state":
          return Promise.resolve({ folder: null, lastSeen: 0, remoteSavedAt: null, remoteDevice: null });
        case "app:version":
          return Promise.resolve("0.9.0");
        case "update-site:address":
          return Promise.resolve("https://tickwell.example");
        case "update-site:fetch-version":
          return Promise.resolve({ status: 200, body: versionFile });
        case "updater:check":
          return Promise.resolve({ rid: 1, version: "1.0.0", currentVersion: "0.9.0", body: "", date: "" });
        default:
          return Promise.reject(`not answered here: ${command}`);
      }
    },
    listen: () => Promise.resolve(() => {}),
  };
  Object.defineProperty(window, "__TICKWELL__", { value: host, configurable: true });
  return commands;
}

const settle = () => act(async () => {});
const dataButton = () => screen.getByRole("button", { name: /Data/ });
const dot = () => document.querySelector(".side-footer .update-dot");
const headline = () => document.querySelector(".update-box .update-headline")?.textContent;

describe("updates in the root", () => {
  beforeEach(() => {
    window.localStorage.clear();
    Element.prototype.scrollIntoView = () => {};
  });
  afterEach(() => {
    cleanup();
    delete (window as { __TICKWELL__?: unknown }).__TICKWELL__;
    resetStartupCheckForTests();
    resetNewReleaseForTests();
  });

  it("a newer version at start lights the dot; the panel clears it and checks at every opening", async () => {
    const commands = installShell('{"version":"1.0.0"}');
    render(<App />);
    await settle();
    expect(dot()).not.toBeNull();
    expect(JSON.parse(window.localStorage.getItem(AUTOCHECK_CACHE_KEY)!).latest).toBe("1.0.0");

    fireEvent.click(dataButton());
    await settle();
    expect(dot()).toBeNull();
    expect(headline()).toBe(" Version 1.0.0 is available (you have 0.9.0).");
    expect(commands.filter((c) => c === "updater:check")).toHaveLength(1);

    fireEvent.click(screen.getByRole("button", { name: "Done" }));
    fireEvent.click(dataButton());
    await settle();
    expect(dot()).toBeNull();
    expect(commands.filter((c) => c === "updater:check")).toHaveLength(2);
    // The check at start ran once, against the network once.
    expect(commands.filter((c) => c === "update-site:fetch-version")).toHaveLength(1);
  });

  it.each([
    ["the same version", '{"version":"0.9.0"}', {}],
    ["automatic checks switched off", '{"version":"1.0.0"}', { [AUTOCHECK_KEY]: "off" }],
  ])("with %s there is no dot and the panel doesn't check on its own", async (_name, versionFile, stored) => {
    for (const [key, value] of Object.entries(stored)) window.localStorage.setItem(key, value);
    const commands = installShell(versionFile);
    render(<App />);
    await settle();
    expect(dot()).toBeNull();
    fireEvent.click(dataButton());
    await settle();
    expect(commands).not.toContain("updater:check");
    expect(document.querySelector(".update-box")).toBeNull();
  });
});
