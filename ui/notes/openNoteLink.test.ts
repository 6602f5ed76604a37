import { afterEach, describe, expect, it, vi } from "vitest";
import { OPEN_FAILURE_LOG, openNoteLink } from "./openNoteLink";

afterEach(() => {
  vi.unstubAllGlobals();
  vi.restoreAllMocks();
});

function inApp(invoke = vi.fn().mockResolvedValue(null)) {
  const open = vi.fn();
  vi.stubGlobal("window", { __TICKWELL__: { invoke, listen: vi.fn() }, open });
  return { invoke, open };
}

function inBrowser() {
  const open = vi.fn();
  vi.stubGlobal("window", { open });
  return { open };
}

describe("openNoteLink", () => {
  it.each(["https://example.com/a?b=1", "HTTP://example.com", "mailto:someone@example.com"])(
    "hands %s to the shell's opener in the app",
    (href) => {
      const { invoke, open } = inApp();
      openNoteLink(href);
      expect(invoke).toHaveBeenCalledExactlyOnceWith("opener:open-url", { url: href });
      expect(open).not.toHaveBeenCalled();
    },
  );

  it.each(["javascript:alert(1)", "data:text/html,<b>x</b>", "file:///etc/passwd", "ftp://host/x", "notes/a.md", ""])(
    "follows nothing for %s, in the app or a browser",
    (href) => {
      const app = inApp();
      openNoteLink(href);
      expect(app.invoke).not.toHaveBeenCalled();
      expect(app.open).not.toHaveBeenCalled();
      const browser = inBrowser();
      openNoteLink(href);
      expect(browser.open).not.toHaveBeenCalled();
    },
  );

  it("opens a new tab without a way back to the page in a plain browser", () => {
    const { open } = inBrowser();
    openNoteLink("https://example.com/");
    expect(open).toHaveBeenCalledExactlyOnceWith("https://example.com/", "_blank", "noopener,noreferrer");
  });

  it("logs the opener's refusal instead of failing", async () => {
    const error = vi.spyOn(console, "error").mockImplementation(() => {});
    inApp(vi.fn().mockRejectedValue("Could not open https://x.test: no program for it"));
    openNoteLink("https://x.test");
    await vi.waitFor(() =>
      expect(error).toHaveBeenCalledWith(OPEN_FAILURE_LOG, "Could not open https://x.test: no program for it"),
    );
  });
});
