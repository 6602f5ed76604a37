import { afterEach, describe, expect, it, vi } from "vitest";
import { errorText, inShell, invoke, listen, type TickwellHost } from "./bridge";

// Vitest runs in Node, where there is no window: each test installs the
// global the shell would inject, or leaves it out to act as a plain browser.
function installHost(host: Partial<TickwellHost> | undefined) {
  vi.stubGlobal("window", host === undefined ? {} : { __TICKWELL__: host });
}

afterEach(() => {
  vi.unstubAllGlobals();
});

describe("inShell", () => {
  it.each([
    ["no window at all", () => {}, false],
    ["a window without the host", () => installHost(undefined), false],
    ["a window with the host", () => installHost({ invoke: vi.fn(), listen: vi.fn() }), true],
  ])("with %s is %s", (_name, setup, expected) => {
    setup();
    expect(inShell()).toBe(expected);
  });
});

describe("invoke", () => {
  it("passes the command name and arguments through and resolves with the result", async () => {
    const hostInvoke = vi.fn().mockResolvedValue({ projects: [], tasks: [], notes: [] });
    installHost({ invoke: hostInvoke, listen: vi.fn() });

    const data = await invoke<{ projects: unknown[] }>("load_data", { initialData: null });

    expect(hostInvoke).toHaveBeenCalledExactlyOnceWith("load_data", { initialData: null });
    expect(data.projects).toEqual([]);
  });

  it("sends an empty argument object when none is given", async () => {
    const hostInvoke = vi.fn().mockResolvedValue("0.9.0");
    installHost({ invoke: hostInvoke, listen: vi.fn() });

    await expect(invoke<string>("app:version")).resolves.toBe("0.9.0");
    expect(hostInvoke).toHaveBeenCalledWith("app:version", {});
  });

  it("rejects with the core's error text unchanged", async () => {
    const text = "Could not open the Tickwell database: disk I/O error";
    installHost({ invoke: vi.fn().mockRejectedValue(text), listen: vi.fn() });

    await expect(invoke("save_data", { data: {} })).rejects.toBe(text);
  });

  it("rejects outside the shell without throwing synchronously", async () => {
    installHost(undefined);
    const call = invoke("load_data");
    await expect(call).rejects.toThrow(/outside the Tickwell app/);
  });
});

describe("listen", () => {
  it("subscribes through the host, delivers payloads and hands back its unlisten", async () => {
    const unlisten = vi.fn();
    let deliver: (payload: unknown) => void = () => {};
    const hostListen = vi.fn((_event: string, handler: (payload: unknown) => void) => {
      deliver = handler;
      return Promise.resolve(unlisten);
    });
    installHost({ invoke: vi.fn(), listen: hostListen });

    const handler = vi.fn();
    const stop = await listen("quick-capture", handler);
    deliver(null);

    expect(hostListen).toHaveBeenCalledWith("quick-capture", expect.any(Function));
    expect(handler).toHaveBeenCalledWith(null);
    stop();
    expect(unlisten).toHaveBeenCalledOnce();
  });

  it("resolves to a harmless unlisten outside the shell", async () => {
    installHost(undefined);
    const stop = await listen("quick-capture", vi.fn());
    expect(() => stop()).not.toThrow();
  });
});

describe("errorText", () => {
  it.each([
    ["a string", "shortcut_in_use", "shortcut_in_use"],
    ["an Error", new Error("boom"), "boom"],
    ["anything else", 42, "42"],
  ])("turns %s into one line", (_name, reason, expected) => {
    expect(errorText(reason)).toBe(expected);
  });
});
