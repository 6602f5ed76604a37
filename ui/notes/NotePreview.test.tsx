// @vitest-environment jsdom
import { act, cleanup, render } from "@testing-library/react";
import { renderToStaticMarkup } from "react-dom/server";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { renderBlocks } from "./blocks";
import { renderInline } from "./inline";
import { nextLimit, NotePreview, PREVIEW_PAGE, PREVIEW_STEP_MAX } from "./NotePreview";
import checklistNote from "./fixtures/checklist.md?raw";
import checklistMarkup from "./fixtures/checklist.html?raw";

// Counts how often line text is drawn; everything else is the real renderer.
vi.mock("./inline", async (importOriginal) => {
  const real = await importOriginal<typeof import("./inline")>();
  return { ...real, renderInline: vi.fn(real.renderInline) };
});
const drawnTexts = vi.mocked(renderInline);

const ignoreLinks = () => {};

function checklist(items: number): string {
  return Array.from({ length: items }, (_, i) => `- [${i % 3 === 0 ? "x" : " "}] item ${i}`).join("\n");
}

/** The markup `renderBlocks` gives, as the DOM writes it. */
function wholeMarkup(body: string): string {
  const { container, unmount } = render(<>{renderBlocks(body, ignoreLinks)}</>);
  const markup = container.innerHTML;
  unmount();
  return markup;
}

/** Runs the drawing steps one by one; returns how many there were. */
function drawToTheEnd(): number {
  let steps = 0;
  while (vi.getTimerCount() > 0) {
    act(() => vi.advanceTimersToNextTimer());
    steps += 1;
  }
  return steps;
}

beforeEach(() => {
  vi.useFakeTimers();
  drawnTexts.mockClear();
});
afterEach(() => {
  cleanup();
  vi.useRealTimers();
});

// Whole notes in jsdom take seconds on a busy machine.
describe("the preview's output", { timeout: 30_000 }, () => {
  it("is unchanged for a checklist note", () => {
    const markup = renderToStaticMarkup(<>{renderBlocks(checklistNote, ignoreLinks)}</>);
    expect(markup).toBe(checklistMarkup.trimEnd());
  });

  it.each([
    ["a short note", checklistNote],
    ["a long checklist", checklist(3 * PREVIEW_PAGE + 17)],
    [
      "long lists and paragraphs crossing pages",
      Array.from({ length: 4 * PREVIEW_PAGE }, (_, i) =>
        i % 330 < 200 ? `- [ ] item ${i}` : i % 330 < 260 ? `${i}. step` : i % 7 === 0 ? "" : `Line **${i}**`,
      ).join("\n"),
    ],
    [
      "a code block crossing a page",
      ["intro", "```", ...Array.from({ length: 2 * PREVIEW_PAGE }, (_, i) => `  line ${i}`), "```", "- after"].join("\n"),
    ],
  ])("drawn in pages, %s ends as renderBlocks draws it", (_name, body) => {
    const { container } = render(<NotePreview body={body} openLink={ignoreLinks} />);
    drawToTheEnd();
    expect(container.innerHTML).toBe(wholeMarkup(body));
  });
});

describe("drawing a long note", { timeout: 30_000 }, () => {
  const items = 4 * PREVIEW_PAGE + 3;

  it("shows the first lines at once, then as many again at each step", () => {
    const { container } = render(<NotePreview body={checklist(items)} openLink={ignoreLinks} />);
    const counts = [container.querySelectorAll("li").length];
    while (vi.getTimerCount() > 0) {
      act(() => vi.advanceTimersToNextTimer());
      counts.push(container.querySelectorAll("li").length);
    }
    expect(counts).toEqual([PREVIEW_PAGE, 2 * PREVIEW_PAGE, 4 * PREVIEW_PAGE, items]);
    // Still one list, not one per page.
    expect(container.querySelectorAll("ul")).toHaveLength(1);
  });

  it("draws every line once: the work grows with the note, not with its square", () => {
    const { container } = render(<NotePreview body={checklist(items)} openLink={ignoreLinks} />);
    const first = container.querySelector("li");
    const observer = new MutationObserver(() => {});
    observer.observe(container, { childList: true, subtree: true });
    const steps = drawToTheEnd();
    const added = observer.takeRecords().flatMap((r) => [...r.addedNodes]);
    expect(steps).toBe(3);
    expect(drawnTexts).toHaveBeenCalledTimes(items);
    // Later pages only add their own items; the drawn ones stay the same nodes.
    expect(container.querySelector("li")).toBe(first);
    expect(added.every((node) => node.nodeName === "LI")).toBe(true);
    expect(added).toHaveLength(items - PREVIEW_PAGE);
  });

  it("grows each step by what is drawn, up to a cap: few steps, none of them long", () => {
    const limits = [PREVIEW_PAGE];
    while (limits.at(-1)! < 20_000) limits.push(nextLimit(limits.at(-1)!));
    const steps = limits.slice(1).map((limit, i) => limit - limits[i]);
    expect(Math.max(...steps)).toBe(PREVIEW_STEP_MAX);
    expect(limits.length).toBeLessThan(20);
  });

  it("stops drawing when it goes away", () => {
    const { unmount } = render(<NotePreview body={checklist(items)} openLink={ignoreLinks} />);
    unmount();
    expect(vi.getTimerCount()).toBe(0);
  });
});
