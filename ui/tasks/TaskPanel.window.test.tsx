// @vitest-environment jsdom
// The list keeps a bounded window of rows however far it is scrolled, and the
// padding around the window keeps the whole list's height.
import { act, cleanup, fireEvent, render, waitFor } from "@testing-library/react";
import { afterEach, beforeEach, describe, expect, it } from "vitest";
import type { Project, Task } from "../model/types";
import { TaskPanel } from "./TaskPanel";
import { panelProps } from "./panelFixture";
import { firstWindow, pageRows, ROW_HEIGHT_GUESS, ROW_PAGE, rowWindow, WINDOW_ROWS } from "./useRowWindow";

const ROW = ROW_HEIGHT_GUESS;
/** The grown window at the top of a long list: the page in view and the one below. */
const TOP_ROWS = 2 * ROW_PAGE;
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

// jsdom lays nothing out: the scroll root ".main" is a view VIEW px tall at
// 0, the list starts at the top of what it scrolls, and each drawn row is as
// tall as `heightOf` says for its task (ROW unless a test says otherwise).
const VIEW = 600;
let heightOf: (id: string) => number = () => ROW;
const realRect = Element.prototype.getBoundingClientRect;
const realClientHeight = Object.getOwnPropertyDescriptor(Element.prototype, "clientHeight")!;
const realScrollHeight = Object.getOwnPropertyDescriptor(Element.prototype, "scrollHeight")!;
const box = (top: number, height: number) =>
  ({ top, height, left: 0, width: 800, bottom: top + height, right: 800, x: 0, y: top, toJSON: noop }) as DOMRect;
const pad = (el: Element, side: "paddingTop" | "paddingBottom") => parseFloat((el as HTMLElement).style[side] || "0");
const rowsHeight = (list: Element) => [...list.children].reduce((sum, r) => sum + heightOf(r.getAttribute("data-task-id")!), 0);
const listHeight = (list: Element) => pad(list, "paddingTop") + rowsHeight(list) + pad(list, "paddingBottom");
const scrolled = () => document.querySelector(".main")?.scrollTop ?? 0;
// ".main" keeps its scroll position within what it can scroll whenever its
// layout is read, as the engine does: a list that is shorter for a moment
// loses the position for good.
const realScrollTop = Object.getOwnPropertyDescriptor(Element.prototype, "scrollTop")!;
const scrollTops = new WeakMap<Element, number>();
beforeEach(() => {
  heightOf = () => ROW;
  Object.defineProperty(Element.prototype, "scrollTop", {
    configurable: true,
    get(this: Element) {
      let top = scrollTops.get(this) ?? 0;
      if (this.classList.contains("main")) {
        top = Math.min(top, Math.max(0, this.scrollHeight - VIEW));
        scrollTops.set(this, top);
      }
      return top;
    },
    set(this: Element, value: number) {
      scrollTops.set(this, value);
    },
  });
  Element.prototype.getBoundingClientRect = function (this: Element) {
    if (this.classList.contains("tasks")) return box(-scrolled(), listHeight(this));
    const list = this.parentElement;
    if (this.classList.contains("task") && list?.classList.contains("tasks")) {
      let top = -scrolled() + pad(list, "paddingTop");
      for (const row of list.children) {
        if (row === this) break;
        top += heightOf(row.getAttribute("data-task-id")!);
      }
      return box(top, heightOf(this.getAttribute("data-task-id")!));
    }
    return box(0, VIEW);
  };
  Object.defineProperty(Element.prototype, "clientHeight", {
    configurable: true,
    get(this: Element) {
      return this.classList.contains("main") ? VIEW : 0;
    },
  });
  // What ".main" scrolls: the list and some room below it.
  Object.defineProperty(Element.prototype, "scrollHeight", {
    configurable: true,
    get(this: Element) {
      const list = this.querySelector(".tasks");
      return this.classList.contains("main") && list ? listHeight(list) + 40 : 0;
    },
  });
});
afterEach(() => {
  Element.prototype.getBoundingClientRect = realRect;
  Object.defineProperty(Element.prototype, "clientHeight", realClientHeight);
  Object.defineProperty(Element.prototype, "scrollHeight", realScrollHeight);
  Object.defineProperty(Element.prototype, "scrollTop", realScrollTop);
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
      main.scrollTop = first * ROW;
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

  it("a search in the list view lays the page out for the list alone: the board's width is never read", () => {
    const realWidth = Object.getOwnPropertyDescriptor(Element.prototype, "clientWidth")!;
    let panelWidthReads = 0;
    Object.defineProperty(Element.prototype, "clientWidth", {
      configurable: true,
      get(this: Element) {
        if (this.classList.contains("task-panel")) panelWidthReads += 1;
        return 800;
      },
    });
    try {
      const { container, rerender } = render(panel(tasks));
      rerender(
        <main className="main">
          <TaskPanel {...panelProps({ projects: [project], inScope: tasks, searchText: "7" })} />
        </main>,
      );
      expect(rows(container)[0]).toBe("t7");
      expect(panelWidthReads).toBe(0);
    } finally {
      Object.defineProperty(Element.prototype, "clientWidth", realWidth);
    }
  });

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
      main.scrollTop = first * ROW;
      main.dispatchEvent(new Event("scroll"));
      expect(rows(container)).toContain(`t${first}`);
    }
  }, 60_000);

  describe("the first window", () => {
    it("a long list first draws only the rows that can fill the window, and the whole window after the first frame", async () => {
      const { container } = render(panel(tasks));
      const list = container.querySelector(".tasks") as HTMLElement;
      const first = firstWindow(tasks.length, window.innerHeight).end;
      expect(first).toBeLessThan(TOP_ROWS);
      expect(rows(container)).toHaveLength(first);
      expect(listHeight(list)).toBe(tasks.length * ROW);
      await waitFor(() => expect(rows(container)).toHaveLength(TOP_ROWS));
      expect(rows(container)[0]).toBe("t0");
      expect(listHeight(list)).toBe(tasks.length * ROW);
    });

    it("rows that grew taller before the window grows (a late style) give the list its height from then on", async () => {
      const { container } = render(panel(tasks));
      const main = container.querySelector(".main") as HTMLElement;
      const list = container.querySelector(".tasks") as HTMLElement;
      expect(listHeight(list)).toBe(tasks.length * ROW);
      heightOf = () => 90;
      await waitFor(() => expect(rows(container)).toHaveLength(TOP_ROWS));
      expect(listHeight(list)).toBe(tasks.length * 90);
      // Scrolling down and to the end keeps that height.
      for (const to of [40 * 90, 2000 * 90, main.scrollHeight - VIEW]) {
        main.scrollTop = to;
        main.dispatchEvent(new Event("scroll"));
        expect(listHeight(list)).toBeCloseTo(tasks.length * 90, 3);
      }
    });

    // The first rows plain and many below them wrapping, or the other way
    // round: the grown window's rows are taller or shorter on average than
    // the first window's, and the padding first guessed for them is off.
    const tallerBelow = (id: string) => {
      const i = Number(id.slice(1));
      return i >= 20 && i % 2 === 1 ? 110 : ROW;
    };
    const tallerAbove = (id: string) => (Number(id.slice(1)) < ROW_PAGE ? 140 : ROW);
    it.each([
      ["taller", "grows first", tallerBelow, true],
      ["taller", "grows in the scroll event", tallerBelow, false],
      ["shorter", "grows first", tallerAbove, true],
      ["shorter", "grows in the scroll event", tallerAbove, false],
    ])("a jump to the end before the window has grown (rows below %s, the window %s) lands on the last row", async (_, _when, heights, growFirst) => {
      heightOf = heights;
      const { container } = render(panel(tasks));
      const main = container.querySelector(".main") as HTMLElement;
      const list = container.querySelector(".tasks") as HTMLElement;
      const height = listHeight(list);
      expect(rows(container).length).toBeLessThan(TOP_ROWS);
      // The scroll position is set at once; its event comes after the window
      // has grown, or finds it not grown yet.
      main.scrollTop = main.scrollHeight - VIEW;
      if (growFirst) await waitFor(() => expect(rows(container)).toHaveLength(TOP_ROWS));
      main.dispatchEvent(new Event("scroll"));
      const last = list.lastElementChild!;
      expect(last.getAttribute("data-task-id")).toBe(`t${tasks.length - 1}`);
      expect(last.getBoundingClientRect().bottom).toBeLessThanOrEqual(VIEW);
      expect(main.scrollTop).toBe(main.scrollHeight - VIEW);
      expect(listHeight(list)).toBeCloseTo(height, 3);
    });

    it("the grown window keeps the list's height when its rows kept theirs, however the rows below differ", async () => {
      heightOf = (id) => (Number(id.slice(1)) % 5 === 0 ? 130 : ROW);
      const { container } = render(panel(tasks));
      const list = container.querySelector(".tasks") as HTMLElement;
      const height = listHeight(list);
      await waitFor(() => expect(rows(container)).toHaveLength(TOP_ROWS));
      expect(listHeight(list)).toBeCloseTo(height, 3);
    });

    it("a scroll before the first frame grows the window at once and draws the rows in view", () => {
      const { container } = render(panel(tasks));
      const main = container.querySelector(".main") as HTMLElement;
      const list = container.querySelector(".tasks") as HTMLElement;
      // Past the first window's rows, within the grown window's.
      main.scrollTop = 30 * ROW + 10;
      main.dispatchEvent(new Event("scroll"));
      expect(rows(container)).toContain("t30");
      expect(rows(container)[0]).toBe("t0");
      expect(listHeight(list)).toBe(tasks.length * ROW);
      // And far down: the window moves there in the same event.
      main.scrollTop = 3000 * ROW;
      main.dispatchEvent(new Event("scroll"));
      expect(rows(container)).toContain("t3000");
      expect(listHeight(list)).toBe(tasks.length * ROW);
    });

    const searched = (searchText: string, scope = "all") => (
      <main className="main">
        <TaskPanel {...panelProps({ projects: [project], inScope: tasks, searchText, scope })} />
      </main>
    );

    it("replaced rows with the top in view (search keystrokes) draw the first window again, and the whole window once they keep still", async () => {
      const { container, rerender } = render(searched(""));
      const list = container.querySelector(".tasks") as HTMLElement;
      await waitFor(() => expect(rows(container)).toHaveLength(TOP_ROWS));
      // The rows that fill the view below the list's top, which is the view's top here.
      const first = firstWindow(tasks.length, VIEW).end;
      expect(first).toBe(Math.ceil(VIEW / ROW));
      for (const text of ["1", "12", "1"]) {
        rerender(searched(text));
        const matching = tasks.filter((t) => t.title.includes(text));
        expect(rows(container)).toEqual(matching.slice(0, first).map((t) => t.id));
        expect(listHeight(list)).toBe(matching.length * ROW);
      }
      await waitFor(() => expect(rows(container)).toHaveLength(TOP_ROWS));
      expect(listHeight(list)).toBe(tasks.filter((t) => t.title.includes("1")).length * ROW);
    });

    it("replaced rows keep the whole window while the focus is on a row", async () => {
      const { container, rerender } = render(searched(""));
      await waitFor(() => expect(rows(container)).toHaveLength(TOP_ROWS));
      const check = () => container.querySelector<HTMLElement>('[data-task-id="t20"] .check');
      check()!.focus();
      // Another order that keeps t20 where it was, below where a first window would end.
      expect(firstWindow(tasks.length, VIEW).end).toBeLessThan(20);
      rerender(
        <main className="main">
          <TaskPanel {...panelProps({ projects: [project], inScope: tasks, sortMode: "created" })} />
        </main>,
      );
      expect(rows(container)[20]).toBe("t20");
      expect(document.activeElement).toBe(check());
    });

    it("a first window whose rows leave part of the view bare grows before it is drawn", async () => {
      const { container, rerender } = render(searched(""));
      await waitFor(() => expect(rows(container)).toHaveLength(TOP_ROWS));
      // Rows shorter than the least height the first window counts on: as
      // when the list now sits higher than where its room was measured.
      heightOf = () => 40;
      rerender(searched("1"));
      const list = container.querySelector(".tasks") as HTMLElement;
      expect(rowsHeight(list)).toBeGreaterThanOrEqual(VIEW);
    });

    it("a scroll right after replaced rows draws the rows in view at once", async () => {
      const { container, rerender } = render(searched(""));
      const main = container.querySelector(".main") as HTMLElement;
      await waitFor(() => expect(rows(container)).toHaveLength(TOP_ROWS));
      rerender(searched("", "p"));
      expect(rows(container).length).toBeLessThan(TOP_ROWS);
      main.scrollTop = 30 * ROW + 10;
      main.dispatchEvent(new Event("scroll"));
      expect(rows(container)).toContain("t30");
      expect(rows(container)[0]).toBe("t0");
    });

    it("other contents whose view was sent back to its top (another project) draw the first window, and the scroll that follows keeps it until its frame", async () => {
      const { container, rerender } = render(searched(""));
      const main = container.querySelector(".main") as HTMLElement;
      await waitFor(() => expect(rows(container)).toHaveLength(TOP_ROWS));
      main.scrollTop = 30 * ROW;
      act(() => void fireEvent.scroll(main));
      expect(rows(container)).toHaveLength(WINDOW_ROWS);
      // The view goes to its top before the rows are replaced; its scroll event comes later.
      main.scrollTop = 0;
      rerender(searched("", "p"));
      const first = firstWindow(tasks.length, VIEW).end;
      expect(rows(container)).toEqual(tasks.slice(0, first).map((t) => t.id));
      act(() => void fireEvent.scroll(main));
      expect(rows(container)).toHaveLength(first);
      await waitFor(() => expect(rows(container)).toHaveLength(TOP_ROWS));
      expect(rows(container)[0]).toBe("t0");
    });

    it("with the view below the top page, a search keeps the window where it is", async () => {
      const { container, rerender } = render(searched(""));
      const main = container.querySelector(".main") as HTMLElement;
      await waitFor(() => expect(rows(container)).toHaveLength(TOP_ROWS));
      main.scrollTop = 2000 * ROW;
      act(() => void fireEvent.scroll(main));
      const before = rows(container).length;
      rerender(searched("1"));
      const matching = tasks.filter((t) => t.title.includes("1")).map((t) => t.id);
      // The same part of the list, of the matching rows: no smaller window.
      expect(rows(container)).toHaveLength(before);
      expect(matching).toEqual(expect.arrayContaining(rows(container) as string[]));
    });

    it.each([
      [5000, 780, 0, 11],
      [5000, 1440, 0, 20],
      // A list below the view still starts with a row.
      [5000, 0, 0, 1],
      [5000, -300, 0, 1],
      [49, 780, 0, 11],
      // A list one window holds is drawn whole from the start.
      [WINDOW_ROWS, 780, 0, WINDOW_ROWS],
      [12, 780, 0, 12],
      [0, 780, 0, 0],
    ])("%i rows, %i px from the list's top to the view's bottom: the first window draws %i to %i", (total, view, start, end) => {
      expect(firstWindow(total, view)).toEqual({ start, end });
    });
  });

  describe("rows of different heights", () => {
    // Every third task is taller (a wrapped line), every seventh taller still.
    const varied = (id: string) => {
      const i = Number(id.slice(1));
      return i % 7 === 0 ? 140 : i % 3 === 0 ? 95 : ROW;
    };
    const some = tasks.slice(0, 1500);
    const last = `t${some.length - 1}`;
    /** The first drawn row reaching into the view, and its top on screen. */
    const firstInView = (list: Element) => {
      const row = [...list.children].find((r) => r.getBoundingClientRect().bottom > 0)!;
      return [row.getAttribute("data-task-id"), row.getBoundingClientRect().top];
    };
    const lastRowShown = (list: Element) => {
      const row = list.lastElementChild!;
      return [row.getAttribute("data-task-id"), row.getBoundingClientRect().bottom <= VIEW];
    };

    it("scrolling down and back up: one list height throughout, and the row in view never moves when the window does", () => {
      heightOf = varied;
      const { container } = render(panel(some));
      const main = container.querySelector(".main") as HTMLElement;
      const list = container.querySelector(".tasks") as HTMLElement;
      const height = listHeight(list);
      let most = 0;
      let moves = 0;
      for (const step of [450, -450]) {
        // Down to the very bottom, then up to the very top.
        const goal = () => (step > 0 ? main.scrollHeight - VIEW : 0);
        for (let i = 0; i < 400 && main.scrollTop !== goal(); i++) {
          const next = main.scrollTop + step;
          main.scrollTop = step > 0 ? Math.min(next, goal()) : Math.max(next, 0);
          const seen = firstInView(list);
          const window = rows(container)[0];
          main.dispatchEvent(new Event("scroll"));
          if (rows(container)[0] !== window) moves += 1;
          const [id, top] = firstInView(list);
          expect(id).toBe(seen[0]);
          expect(top).toBeCloseTo(seen[1] as number, 3);
          expect(listHeight(list)).toBeCloseTo(height, 3);
          most = Math.max(most, list.children.length);
        }
        // Both ends are reached with the list's height unchanged.
        if (step > 0) expect(lastRowShown(list)).toEqual([last, true]);
        else expect(rows(container)[0]).toBe("t0");
      }
      expect(moves).toBeGreaterThan(50);
      expect(most).toBeLessThanOrEqual(WINDOW_ROWS);
    }, 60_000);

    it.each([
      ["scrollTop = scrollHeight", (main: HTMLElement) => main.scrollHeight],
      ["the thumb at the bottom", (main: HTMLElement) => main.scrollHeight - VIEW],
    ])("a first jump to the end (%s) shows the last row whole, and the height stays", (_, to) => {
      heightOf = varied;
      const { container } = render(panel(some));
      const main = container.querySelector(".main") as HTMLElement;
      const list = container.querySelector(".tasks") as HTMLElement;
      const height = listHeight(list);
      // jsdom does not clamp the scroll position as a browser does.
      main.scrollTop = Math.min(to(main), main.scrollHeight - VIEW);
      main.dispatchEvent(new Event("scroll"));
      expect(lastRowShown(list)).toEqual([last, true]);
      expect(listHeight(list)).toBeCloseTo(height, 3);
      // And halfway back: the rows there are drawn, the height still the same.
      main.scrollTop = Math.round(main.scrollHeight / 2);
      main.dispatchEvent(new Event("scroll"));
      expect(firstInView(list)[1]).toBeLessThanOrEqual(0);
      expect(listHeight(list)).toBeCloseTo(height, 3);
    });
  });

  it.each([
    // At the top, the page in view and the one below; no page above to draw.
    [5000, 0, 40, 0, 80],
    [5000, 39, 40, 0, 80],
    [5000, 40, 40, 0, 120],
    [5000, 85, 40, 40, 160],
    // At the end, the page above and the last.
    [5000, 4999, 40, 4920, 5000],
    [5000, 9999, 40, 4920, 5000],
    // Three pages or fewer are drawn whole; a fourth page makes a window.
    [120, 0, 40, 0, 120],
    [100, 60, 40, 0, 100],
    [121, 0, 40, 0, 80],
    [0, 10, 40, 0, 0],
    [5000, 0, 16, 0, 32],
    [5000, 33, 16, 16, 64],
    [5000, 4999, 16, 4976, 5000],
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
