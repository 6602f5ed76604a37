// @vitest-environment jsdom
import { act, cleanup, fireEvent, render, screen } from "@testing-library/react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { AUTOCHECK_KEY } from "./autoCheck";
import type { PendingSlot } from "./checkForUpdates";
import { fakeHost, type FakeHostOptions, memoryStore } from "./fakeHost";
import type { DownloadEvent, PendingUpdate, UpdateHost } from "./host";
import { CHECK_FAILED_TEXT, INSTALL_FAILED_TEXT } from "./sectionState";
import { UpdatesSection } from "./UpdatesSection";

const update: PendingUpdate = { rid: 4, version: "1.0.0", currentVersion: "0.9.0", body: "Faster start", date: "" };

/** A promise the test settles by hand. */
function deferred<T>() {
  let resolve!: (value: T) => void;
  let reject!: (reason: unknown) => void;
  const promise = new Promise<T>((yes, no) => {
    resolve = yes;
    reject = no;
  });
  return { promise, resolve, reject };
}

interface Setup {
  newRelease?: boolean;
  host?: FakeHostOptions;
  /** Replaces some of the fake host's operations, e.g. with ones that wait. */
  override?: Partial<UpdateHost>;
  store?: Record<string, string>;
}

function setup({ newRelease = false, host: options = {}, override = {}, store: initial = {} }: Setup = {}) {
  const { host: base, calls } = fakeHost(options);
  const host = { ...base, ...override };
  const store = memoryStore(initial);
  const pending: PendingSlot = { update: null };
  const openUrl = vi.fn();
  const view = render(
    <UpdatesSection newRelease={newRelease} host={host} store={store} pending={pending} platform="Linux x86_64" openUrl={openUrl} />,
  );
  return { ...view, calls, store, pending, openUrl };
}

const checkNow = () => screen.getByRole("button", { name: /Check now/ });
const settle = () => act(async () => {});
const text = (container: HTMLElement) => container.textContent ?? "";

let scrolled: ReturnType<typeof vi.fn>;
beforeEach(() => {
  scrolled = vi.fn();
  // jsdom does no layout and has no scrollIntoView of its own.
  Element.prototype.scrollIntoView = scrolled as unknown as Element["scrollIntoView"];
});
afterEach(cleanup);

describe("the Updates section", () => {
  it("shows the heading, the paragraph and the controls, and checks only on a click", async () => {
    const { container, calls } = setup();
    await settle();
    expect(screen.getByRole("heading", { name: "Updates" })).toBeTruthy();
    expect(text(container)).toContain("and sends nothing about you or your work.");
    expect(calls).not.toContain("checkForUpdate");
    expect(checkNow().textContent).toBe(" Check now");
    expect(container.querySelector(".update-box, .settings-msg, .updates-fetching")).toBeNull();
  });

  it("disables Check now and spins while a check runs, then shows the latest-version line", async () => {
    const answer = deferred<PendingUpdate | null>();
    const { container } = setup({ override: { checkForUpdate: () => answer.promise } });
    fireEvent.click(checkNow());
    expect((checkNow() as HTMLButtonElement).disabled).toBe(true);
    expect(checkNow().querySelector(".spin")).not.toBeNull();
    // A manual check without newRelease shows no fetching note.
    expect(container.querySelector(".updates-fetching")).toBeNull();
    await act(async () => answer.resolve(null));
    expect((checkNow() as HTMLButtonElement).disabled).toBe(false);
    expect(checkNow().querySelector(".spin")).toBeNull();
    const line = container.querySelector(".settings-msg.ok");
    expect(line?.textContent).toBe(" You're on the latest version (0.9.0).");
    expect(line?.querySelector("svg")).not.toBeNull();
    expect(scrolled).not.toHaveBeenCalled();
  });

  it("a failed check shows the red line, whatever the cause", async () => {
    const { container } = setup({ host: { check: new Error("offline"), versionFile: { status: 503, body: "" } } });
    fireEvent.click(checkNow());
    await settle();
    expect(container.querySelector(".settings-msg.err")?.textContent).toBe(CHECK_FAILED_TEXT);
    expect(container.querySelector(".update-box")).toBeNull();
  });

  it("with newRelease it checks at opening, shows the fetching note, then scrolls the box into the middle", async () => {
    const answer = deferred<PendingUpdate | null>();
    const { container, calls } = setup({ newRelease: true, override: { checkForUpdate: () => answer.promise } });
    expect(container.querySelector(".updates-fetching")?.textContent).toBe(
      " A newer version is available — fetching the details…",
    );
    expect(container.querySelector(".updates-fetching .spin")).not.toBeNull();
    expect(scrolled).not.toHaveBeenCalled();
    await act(async () => answer.resolve(update));
    expect(container.querySelector(".updates-fetching")).toBeNull();
    const box = container.querySelector(".update-box");
    expect(box?.querySelector(".update-headline")?.textContent).toBe(" Version 1.0.0 is available (you have 0.9.0).");
    expect(scrolled).toHaveBeenCalledTimes(1);
    expect(scrolled.mock.contexts[0]).toBe(box);
    expect(scrolled).toHaveBeenCalledWith({ behavior: "smooth", block: "center" });
    // The fake host logs its calls; the check at opening ran once.
    expect(calls.filter((c) => c === "appVersion")).toHaveLength(1);
  });

  it("an available update found without newRelease is not scrolled to", async () => {
    const { container } = setup({ host: { check: update } });
    fireEvent.click(checkNow());
    await settle();
    expect(container.querySelector(".update-box")).not.toBeNull();
    expect(scrolled).not.toHaveBeenCalled();
  });

  it.each([
    {
      name: "the self-updater's update: Download & install",
      host: { check: update },
      notes: "Faster start",
      button: "Download & install",
      opens: null,
    },
    {
      name: "the version file's update: Get the update opens its address",
      host: {
        check: new Error("installed by the package manager"),
        versionFile: { status: 200, body: '{"version":"1.0.0","url":"https://get.example/t","notes":"From the site"}' },
      },
      notes: "From the site",
      button: "Get the update",
      opens: "https://get.example/t",
    },
    {
      name: "the version file without an address or notes: Get the update opens the download page",
      host: { check: new Error("no"), versionFile: { status: 200, body: '{"version":"1.0.0","notes":""}' } },
      notes: null,
      button: "Get the update",
      opens: "https://tickwell.example/download",
    },
  ])("$name", async ({ host, notes, button, opens }) => {
    const { container, openUrl } = setup({ host });
    fireEvent.click(checkNow());
    await settle();
    const box = container.querySelector(".update-box")!;
    expect(box.querySelector(".update-notes")?.textContent ?? null).toBe(notes);
    const actions = [...box.querySelectorAll("button.primary")].map((b) => b.textContent);
    expect(actions).toEqual([button]);
    if (opens) {
      fireEvent.click(screen.getByRole("button", { name: button }));
      expect(openUrl).toHaveBeenCalledExactlyOnceWith(opens);
    }
  });

  it("See the full changelog opens the site's changelog page", async () => {
    const { openUrl } = setup({ host: { check: update, site: "https://site.example" } });
    fireEvent.click(checkNow());
    await settle();
    fireEvent.click(screen.getByRole("button", { name: "See the full changelog →" }));
    await settle();
    expect(openUrl).toHaveBeenCalledExactlyOnceWith("https://site.example/changelog");
  });
});

describe("installing from the Updates section", () => {
  /** A host whose download waits for the test to send its events and end it. */
  function installingSetup() {
    let send: (event: DownloadEvent) => void = () => {};
    const done = deferred<void>();
    const restart = vi.fn(async () => {});
    const ctx = setup({
      host: { check: update },
      override: {
        downloadAndInstall: (_update, onEvent) => {
          send = onEvent;
          return done.promise;
        },
        restart,
      },
    });
    const start = async () => {
      fireEvent.click(checkNow());
      await settle();
      fireEvent.click(screen.getByRole("button", { name: "Download & install" }));
      await settle();
    };
    const emit = (...events: DownloadEvent[]) => act(() => events.forEach((e) => send(e)));
    return { ...ctx, start, emit, done, restart };
  }

  const bar = (container: HTMLElement) => container.querySelector<HTMLElement>(".update-bar");
  const fill = (container: HTMLElement) => container.querySelector<HTMLElement>(".update-bar-fill");
  const label = (container: HTMLElement) => container.querySelector(".update-progress-label")?.textContent;

  it.each<[string, DownloadEvent[], string, string | null]>([
    ["nothing reported yet", [], "Downloading…", null],
    ["a download of unknown size", [{ event: "Started", data: {} }, { event: "Progress", data: { chunkLength: 9 } }], "Downloading…", null],
    ["a known size, 0.42 of it", [{ event: "Started", data: { contentLength: 100 } }, { event: "Progress", data: { chunkLength: 42 } }], "Downloading… 42%", "42%"],
    ["a known size, just started", [{ event: "Started", data: { contentLength: 100 } }], "Downloading… 0%", "0%"],
    ["finished", [{ event: "Started", data: {} }, { event: "Finished" }], "Restarting…", "100%"],
  ])("progress with %s", async (_name, events, expectedLabel, width) => {
    const { container, start, emit } = installingSetup();
    await start();
    emit(...events);
    expect(label(container)).toBe(expectedLabel);
    if (width === null) {
      expect(bar(container)?.classList.contains("indeterminate")).toBe(true);
      expect(fill(container)?.style.width).toBe("");
    } else {
      expect(bar(container)?.classList.contains("indeterminate")).toBe(false);
      expect(fill(container)?.style.width).toBe(width);
    }
    // The progress display takes the button's place.
    expect(screen.queryByRole("button", { name: "Download & install" })).toBeNull();
    expect((checkNow() as HTMLButtonElement).disabled).toBe(true);
  });

  it("restarts once download and install are done", async () => {
    const { start, emit, done, restart } = installingSetup();
    await start();
    emit({ event: "Started", data: { contentLength: 10 } }, { event: "Progress", data: { chunkLength: 10 } }, { event: "Finished" });
    expect(restart).not.toHaveBeenCalled();
    await act(async () => done.resolve());
    expect(restart).toHaveBeenCalledTimes(1);
  });

  it("a failed install shows its text and gives the button back", async () => {
    const { container, start, emit, done, restart } = installingSetup();
    await start();
    emit({ event: "Started", data: { contentLength: 10 } });
    await act(async () => done.reject("the update's signature does not match its content"));
    expect(container.querySelector(".settings-msg.err")?.textContent).toBe(INSTALL_FAILED_TEXT);
    expect(container.querySelector(".update-progress")).toBeNull();
    expect(screen.getByRole("button", { name: "Download & install" })).toBeTruthy();
    expect((checkNow() as HTMLButtonElement).disabled).toBe(false);
    expect(restart).not.toHaveBeenCalled();
  });

  it("an install runs on after the panel has closed and still restarts", async () => {
    const { start, emit, done, restart, unmount } = installingSetup();
    await start();
    unmount();
    emit({ event: "Started", data: {} }, { event: "Finished" });
    await act(async () => done.resolve());
    expect(restart).toHaveBeenCalledTimes(1);
  });
});

describe("the automatic-check preference row", () => {
  it.each<{ name: string; initial: Record<string, string>; ticked: boolean }>([
    { name: "an empty store", initial: {}, ticked: true },
    { name: 'the value "off"', initial: { [AUTOCHECK_KEY]: "off" }, ticked: false },
    { name: 'the value "on"', initial: { [AUTOCHECK_KEY]: "on" }, ticked: true },
  ])("with $name the box starts ticked: $ticked, and clicks write off and on", async ({ initial, ticked }) => {
    const { store } = setup({ store: initial });
    const box = screen.getByRole("checkbox", { name: "Check for updates automatically" }) as HTMLInputElement;
    expect(box.checked).toBe(ticked);
    fireEvent.click(box);
    expect(box.checked).toBe(!ticked);
    expect(store.values.get(AUTOCHECK_KEY)).toBe(ticked ? "off" : "on");
    fireEvent.click(box);
    expect(box.checked).toBe(ticked);
    expect(store.values.get(AUTOCHECK_KEY)).toBe(ticked ? "on" : "off");
  });
});
