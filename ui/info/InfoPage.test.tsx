// @vitest-environment jsdom
// The information dialog inside a fake shell: each page's head, the ways it
// closes, and the support page with and without a support address.
import { act, cleanup, fireEvent, render, screen } from "@testing-library/react";
import { afterEach, describe, expect, it, vi } from "vitest";
import type { TickwellHost } from "../bridge";
import { InfoPage } from "./InfoPage";

interface ShellSettings {
  support?: string | null;
  site?: string | null;
  /** The version's answer; a pending promise lets a test hold it back. */
  version?: () => Promise<string>;
  openUrl?: () => Promise<unknown>;
}

function installShell({ support = null, site = null, version, openUrl }: ShellSettings = {}) {
  const calls: Array<{ command: string; args: Record<string, unknown> | undefined }> = [];
  const host: TickwellHost = {
    invoke: (command, args) => {
      calls.push({ command, args });
      switch (command) {
        case "support:address":
          return Promise.resolve(support);
        case "update-site:address":
          return Promise.resolve(site);
        case "app:version":
          return version ? version() : Promise.resolve("0.9.0");
        case "backups_directory":
          return Promise.resolve("/home/ann/.local/share/com.brindleway.tickwell/backups");
        case "opener:open-url":
          return openUrl ? openUrl() : Promise.resolve(null);
        case "opener:reveal-item-in-dir":
          return Promise.resolve(null);
        default:
          return Promise.reject(`unexpected command ${command}`);
      }
    },
    listen: () => Promise.resolve(() => {}),
  };
  Object.defineProperty(window, "__TICKWELL__", { value: host, configurable: true });
  return calls;
}

async function open(page: "privacy" | "terms" | "support", onClose = () => {}) {
  render(<InfoPage page={page} onClose={onClose} />);
  // Let the shell's answers arrive.
  await act(async () => {
    await new Promise((resolve) => setTimeout(resolve, 0));
  });
}

const dialog = () => screen.getByRole("dialog");
const bodyText = () => document.querySelector(".info-body")!.textContent ?? "";
const bold = () => [...document.querySelectorAll(".info-body strong")].map((e) => e.textContent);

afterEach(() => {
  cleanup();
  delete (window as { __TICKWELL__?: unknown }).__TICKWELL__;
});

describe("the information dialog", () => {
  it.each([
    ["privacy", "Your data", "Privacy policy", "lucide-shield-check"],
    ["terms", "Using Tickwell", "License terms", "lucide-scroll-text"],
    ["support", "We can help", "Support", "lucide-life-buoy"],
  ] as const)("%s opens under its own head", async (page, eyebrow, title, icon) => {
    installShell();
    await open(page);
    expect(dialog().getAttribute("aria-modal")).toBe("true");
    expect(dialog().getAttribute("aria-labelledby")).toBe("info-title");
    expect(document.getElementById("info-title")!.textContent).toBe(title);
    expect(screen.getByRole("dialog", { name: title })).toBe(dialog());
    expect(dialog().querySelector(".modal-eyebrow")!.textContent).toBe(eyebrow);
    expect(dialog().querySelector(".framed-tile svg")!.classList.contains(icon)).toBe(true);
  });

  it.each([
    ["a press on the backdrop", () => fireEvent.mouseDown(document.querySelector(".backdrop")!), 1],
    ["the close button", () => fireEvent.click(screen.getByRole("button", { name: "Close" })), 1],
    ["Done", () => fireEvent.click(screen.getByRole("button", { name: "Done" })), 1],
    ["a press inside the dialog", () => fireEvent.mouseDown(document.querySelector(".info-body p")!), 0],
    ["a press on the dialog's head", () => fireEvent.mouseDown(document.getElementById("info-title")!), 0],
  ])("closes on %s: %i call(s)", async (_what, act, calls) => {
    installShell();
    const onClose = vi.fn();
    await open("terms", onClose);
    act();
    expect(onClose).toHaveBeenCalledTimes(calls);
  });

  it("the legal pages start with their effective date", async () => {
    installShell();
    for (const page of ["privacy", "terms"] as const) {
      await open(page);
      expect(document.querySelector(".info-effective")!.textContent).toBe("Effective July 24, 2026");
      cleanup();
    }
  });

  it("the privacy policy's sections, in order", async () => {
    installShell();
    await open("privacy");
    expect([...document.querySelectorAll(".info-body h3")].map((h) => h.textContent)).toEqual([
      "Local by design",
      "No advertising or analytics",
      "The only network requests",
      "When you contact support",
      "Retention and deletion",
      "Changes and contact",
    ]);
  });

  it("the licence terms' sections, in order, closed by the questions line", async () => {
    installShell({ support: "help@tickwell.invalid" });
    await open("terms");
    expect([...document.querySelectorAll(".info-body h3")].map((h) => h.textContent)).toEqual([
      "License",
      "Acceptable use",
      "Your data",
      "Updates and availability",
      "Warranty and liability",
      "Termination and law",
    ]);
    const closing = document.querySelector(".info-body > :last-child")!;
    expect(closing.textContent).toBe("Questions: help@tickwell.invalid.");
    expect(closing.querySelector("strong")!.textContent).toBe("help@tickwell.invalid");
  });
});

describe("what the legal pages say depends on the build", () => {
  it("without an update site the privacy policy promises no network use at all", async () => {
    installShell({ site: null });
    await open("privacy");
    expect(bodyText()).toContain("makes no network requests at all");
    expect(bodyText()).not.toContain("Check for updates automatically");
  });

  it("with an update site it names the site and the switch", async () => {
    installShell({ site: "https://tickwell.example" });
    await open("privacy");
    expect(bodyText()).toContain("downloads a small public file from https://tickwell.example");
    expect(bodyText()).toContain("Check for updates automatically");
    expect(bodyText()).not.toContain("no network requests at all");
    expect(bold()).toContain("Data & updates");
  });

  it("with a support address both pages name it in bold", async () => {
    installShell({ support: "help@tickwell.invalid" });
    await open("privacy");
    expect(bold()).toContain("help@tickwell.invalid");
    expect(bodyText()).toContain("Questions about this policy: help@tickwell.invalid.");
  });

  it("without a support address neither page names one, and both point to the support page", async () => {
    installShell({ support: null });
    for (const page of ["privacy", "terms"] as const) {
      await open(page);
      expect(bodyText()).not.toContain("@");
      expect(bodyText()).toContain("the Support page says");
      cleanup();
    }
  });
});

describe("the support page", () => {
  it("with an address: the card, the e-mail button, the version and the report form", async () => {
    const calls = installShell({ support: "help@tickwell.invalid" });
    await open("support");
    expect(screen.getByRole("heading", { name: "Contact Tickwell support" })).toBeTruthy();
    expect(bodyText()).toContain("For setup help, bug reports, and purchase questions.");
    expect(bodyText()).toContain("You're running Tickwell 0.9.0.");
    expect([...document.querySelectorAll(".info-list li")].map((li) => li.textContent)).toEqual([
      "Your operating system and Tickwell version.",
      "What you expected and what happened instead.",
      "Steps that consistently reproduce the problem.",
    ]);
    expect(bodyText()).toContain("Please do not email passwords, payment details, or sensitive project content.");

    fireEvent.click(screen.getByRole("button", { name: "Email help@tickwell.invalid" }));
    const opened = calls.filter((c) => c.command === "opener:open-url");
    expect(opened).toHaveLength(1);
    const url = new URL(opened[0].args!.url as string);
    expect(url.protocol).toBe("mailto:");
    expect(url.pathname).toBe("help@tickwell.invalid");
    expect(url.searchParams.get("subject")).toBe("Tickwell support request");
    expect(url.searchParams.get("body")!.split("\n")[0]).toBe("Tickwell version: 0.9.0");
  });

  it("pressing the button before the version arrives puts 'unknown' into the body", async () => {
    let arrive: (version: string) => void = () => {};
    const calls = installShell({
      support: "help@tickwell.invalid",
      version: () =>
        new Promise((resolve) => {
          arrive = resolve;
        }),
    });
    await open("support");
    expect(bodyText()).not.toContain("You're running");
    fireEvent.click(screen.getByRole("button", { name: "Email help@tickwell.invalid" }));
    const url = calls.find((c) => c.command === "opener:open-url")!.args!.url as string;
    expect(new URL(url).searchParams.get("body")!.split("\n")[0]).toBe("Tickwell version: unknown");
    await act(async () => arrive("0.9.0"));
    expect(bodyText()).toContain("You're running Tickwell 0.9.0.");
  });

  it("a version the shell can't tell shows as 'unknown'", async () => {
    installShell({ support: "help@tickwell.invalid", version: () => Promise.reject(new Error("no")) });
    await open("support");
    expect(bodyText()).toContain("You're running Tickwell unknown.");
  });

  it("says so when no mail program could be opened", async () => {
    installShell({ support: "help@tickwell.invalid", openUrl: () => Promise.reject("Could not open mailto:…") });
    await open("support");
    fireEvent.click(screen.getByRole("button", { name: "Email help@tickwell.invalid" }));
    await act(async () => {
      await Promise.resolve();
    });
    expect(screen.getByRole("alert").textContent).toContain("No mail program could be opened");
  });

  it("without an address: no e-mail button; how to report a problem and the data folder instead", async () => {
    const calls = installShell({ support: null });
    await open("support");
    expect(screen.queryByRole("button", { name: /^Email/ })).toBeNull();
    expect(screen.getByRole("heading", { name: "Report a problem" })).toBeTruthy();
    expect(bodyText()).toContain("built without a support e-mail address");
    expect(bodyText()).toContain("You're running Tickwell 0.9.0.");
    expect(document.querySelectorAll(".info-list li")).toHaveLength(3);
    expect(bodyText()).not.toContain("email");

    const folder = screen.getByRole("button", { name: "/home/ann/.local/share/com.brindleway.tickwell" });
    fireEvent.click(folder);
    expect(calls.filter((c) => c.command === "opener:reveal-item-in-dir").map((c) => c.args)).toEqual([
      { path: "/home/ann/.local/share/com.brindleway.tickwell" },
    ]);
    expect(calls.some((c) => c.command === "opener:open-url")).toBe(false);
  });

  it("outside the shell it still reads, with nothing to e-mail and the version unknown", async () => {
    await open("support");
    expect(screen.queryByRole("button", { name: /^Email/ })).toBeNull();
    expect(bodyText()).toContain("You're running Tickwell unknown.");
    expect(document.querySelector(".info-folder")).toBeNull();
  });
});
