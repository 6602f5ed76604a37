// @vitest-environment jsdom
// The list keeps a bounded window of rows however far it is scrolled, and the
// padding around the window keeps the whole list's height.
import { act, cleanup, fireEvent, render } from "@testing-library/react";
import { afterEach, beforeEach, describe, expect, it } from "vitest";
import type { Project, Task } from "../model/types";
import { TaskPanel } from "./TaskPanel";
import { panelProps } from "./panelFixture";
import { pageRows, ROW_HEIGHT_GUESS, ROW_PAGE, rowWindow, WINDOW_ROWS } from "./useRowWindow";

const ROW = ROW_HEIGHT_GUESS;
const project: Project = { id: "p", name: "P", description: "", notes: "", color: "#ff6b4a", createdAt: "2025-01-01T00:00:00.000Z" };
const tasks: Task[] = Array.from({ length: 5000 }, (_, i) => ({
  id: `t${i}`,
  projectId: "p",
  title: `Task ${i}`,
  note: "",
  dueDate: "",
  priority: "medium",
  completed: false,
  createdAt: "2025-01-01T00:00:00.000Z",
  remindAt: null,
  repeat: null,
}));

const noop = () => {};
function panel(inScope: Task[]) {
  return (
    <main className="main">
      <TaskPanel {...panelProps({ projects: [project], inScope })} />
    </main>
  );
}

// jsdom lays nothing out: the scroll root sits at 0, the list moves up by the
// scroll offset, and each drawn row is one row high.
let scrolled = 0;
const realRect = Element.prototype.getBoundingClientRect;
beforeEach(() => {
  scrolled = 0;
  Element.prototype.getBoundingClientRect = function (this: Element) {
    if (this.classList.contains("tasks")) {
      const style = (this as HTMLElement).style;
      const height = parseFloat(style.paddingTop || "0") + parseFloat(style.paddingBottom || "0") + this.children.length * ROW;
      return { top: -scrolled, height, left: 0, width: 800, bottom: height - scrolled, right: 800, x: 0, y: -scrolled, toJSON: noop } as DOMRect;
    }
    return { top: 0, height: 600, left: 0, width: 800, bottom: 600, right: 800, x: 0, y: 0, toJSON: noop } as DOMRect;
  };
});
afterEach(() => {
  Element.prototype.getBoundingClientRect = realRect;
  cleanup();
});

const rows = (c: HTMLElement) => [...c.querySelectorAll(".tasks > .task")].map((r) => r.getAttribute("data-task-id"));

describe("the list's window of rows", () => {
  it("holds a bounded number of rows while scrolling through thousands, and the row in view is always drawn", () => {
    const { container } = render(panel(tasks));
    const main = container.querySelector(".main")!;
    const list = container.querySelector(".tasks") as HTMLElement;
    let most = 0;
    // Down through the list in jumps, to its end, and back up a little.
    for (const first of [0, 41, 997, 2500, 4990, 4700]) {
      scrolled = first * ROW;
      act(() => void fireEvent.scroll(main));
      const drawn = rows(container);
      most = Math.max(most, drawn.length);
      expect(drawn).toContain(`t${first}`);
      // Padding and rows together keep the whole list's height.
      const total = parseFloat(list.style.paddingTop) + drawn.length * ROW + parseFloat(list.style.paddingBottom);
      expect(total).toBe(tasks.length * ROW);
    }
    expect(most).toBeLessThanOrEqual(WINDOW_ROWS);
    // Back up from the end: the rows below the window are gone again.
    expect(rows(container).at(-1)).toBe(`t${rowWindow(tasks.length, 4700).end - 1}`);
    expect(container.querySelectorAll(".task").length).toBeLessThanOrEqual(WINDOW_ROWS);
  }, 60_000); // jsdom draws each jump's rows slowly

  it("a short list is drawn whole, without padding", () => {
    const { container } = render(panel(tasks.slice(0, 12)));
    expect(rows(container)).toHaveLength(12);
    const list = container.querySelector(".tasks") as HTMLElement;
    expect([list.style.paddingTop, list.style.paddingBottom]).toEqual(["0px", "0px"]);
  });

  it("a scroll far down draws the rows in view before the scroll event has returned", () => {
    const { container } = render(panel(tasks));
    const main = container.querySelector(".main")!;
    // Not through act(), which would draw whatever was left for later: the
    // frame after the event must already hold the rows where the view landed.
    for (const first of [3000, 4990, 120]) {
      scrolled = first * ROW;
      main.dispatchEvent(new Event("scroll"));
      expect(rows(container)).toContain(`t${first}`);
    }
  }, 60_000);

  it.each([
    [5000, 0, 40, 0, 120],
    [5000, 39, 40, 0, 120],
    [5000, 85, 40, 40, 160],
    [5000, 4999, 40, 4880, 5000],
    [5000, 9999, 40, 4880, 5000],
    [100, 60, 40, 0, 100],
    [0, 10, 40, 0, 0],
    [5000, 0, 16, 0, 48],
    [5000, 33, 16, 16, 64],
    [5000, 4999, 16, 4960, 5000],
    [5000, 100, 25, 75, 150],
  ])("%i rows, first in view %i, pages of %i: draws %i to %i", (total, first, page, start, end) => {
    expect(rowWindow(total, first, page)).toEqual({ start, end });
  });

  it.each([
    [600, 72, ROW_PAGE, ROW_PAGE],
    [1300, 72, ROW_PAGE, 28],
    [2000, 95, ROW_PAGE, 32],
    [800, 0, ROW_PAGE, 1200],
    // The board's grid lines: a shorter least page.
    [0, 106, 4, 4],
    [800, 106, 4, 12],
  ])("a view %i px tall with rows of %i px, at least %i a page: pages of %i rows", (view, row, least, page) => {
    expect(pageRows(view, row, least)).toBe(page);
  });
});
