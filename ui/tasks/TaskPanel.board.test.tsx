// @vitest-environment jsdom
// The board keeps a bounded window of cards however far it is scrolled, in
// one grid (a project) or across the grids of the grouped board.
import { act, cleanup, fireEvent, render } from "@testing-library/react";
import { afterEach, beforeEach, describe, expect, it } from "vitest";
import type { Project, Task } from "../model/types";
import { TaskPanel } from "./TaskPanel";
import { panelProps } from "./panelFixture";
import { gridParts } from "./useCardWindow";
import { WINDOW_ROWS } from "./useRowWindow";

const LINE = 120;
const projects: Project[] = ["a", "b", "c"].map((id) => ({
  id,
  name: `Project ${id}`,
  description: "",
  notes: "",
  color: "#ff6b4a",
  createdAt: "2025-01-01T00:00:00.000Z",
}));
const tasks: Task[] = Array.from({ length: 3000 }, (_, i) => ({
  id: `t${i}`,
  projectId: projects[i % 3].id,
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
function board(inScope: Task[], scope: string, collapsed: ReadonlySet<string> = new Set()) {
  return (
    <main className="main">
      <TaskPanel {...panelProps({ projects, inScope, scope, viewMode: "board", collapsedSections: collapsed })} />
    </main>
  );
}

// jsdom lays nothing out and knows no columns: one card a line, each LINE
// tall; the one grid moves up by the scroll offset.
let scrolled = 0;
let cardHeight = (_id: string) => LINE;
const realRect = Element.prototype.getBoundingClientRect;
const rect = (top: number, height: number) =>
  ({ top, height, bottom: top + height, left: 0, width: 800, right: 800, x: 0, y: top, toJSON: noop }) as DOMRect;
beforeEach(() => {
  scrolled = 0;
  cardHeight = () => LINE;
  Element.prototype.getBoundingClientRect = function (this: Element) {
    if (this.classList.contains("notes")) return rect(-scrolled, 1_000_000);
    if (this.classList.contains("note")) {
      const before = [...this.parentElement!.children].slice(0, [...this.parentElement!.children].indexOf(this));
      const top = before.reduce((sum, card) => sum + cardHeight(card.getAttribute("data-task-id")!), 0);
      return rect(top, cardHeight(this.getAttribute("data-task-id")!));
    }
    return rect(0, 600);
  };
});
afterEach(() => {
  Element.prototype.getBoundingClientRect = realRect;
  cleanup();
});

const cards = (c: HTMLElement) => [...c.querySelectorAll(".note")].map((n) => n.getAttribute("data-task-id"));

describe("the board's window of cards", () => {
  it("one project's grid holds a bounded number of cards, and the card in view is drawn", () => {
    const mine = tasks.filter((t) => t.projectId === "a");
    const { container } = render(board(mine, "a"));
    const main = container.querySelector(".main")!;
    const grid = container.querySelector(".notes") as HTMLElement;
    for (const line of [0, 300, 999, 40]) {
      scrolled = line * LINE;
      act(() => void fireEvent.scroll(main));
      const drawn = cards(container);
      expect(drawn.length).toBeLessThanOrEqual(WINDOW_ROWS);
      expect(drawn).toContain(mine[line].id);
      // The lines left out keep their space.
      const above = parseFloat(grid.style.getPropertyValue("--lines-above"));
      const below = parseFloat(grid.style.getPropertyValue("--lines-below"));
      expect(above + drawn.length * LINE + below).toBe(mine.length * LINE);
    }
  }, 60_000);

  it("cards of another height scrolling in leave the space held above the window as it was", () => {
    // Cards further down are twice as tall: the lines above the window keep
    // the height first measured, so what is in view does not jump.
    cardHeight = (id) => (Number(id.slice(1)) >= 1500 ? 2 * LINE : LINE);
    const mine = tasks.filter((t) => t.projectId === "a");
    const { container } = render(board(mine, "a"));
    const main = container.querySelector(".main")!;
    const grid = container.querySelector(".notes") as HTMLElement;
    for (const line of [300, 800, 900]) {
      scrolled = line * LINE;
      act(() => void fireEvent.scroll(main));
      const firstDrawn = mine.findIndex((t) => t.id === cards(container)[0]);
      expect(parseFloat(grid.style.getPropertyValue("--lines-above"))).toBe(firstDrawn * LINE);
    }
  }, 60_000);

  it("the grouped board draws a bounded number of cards, and none of a closed section", () => {
    const { container } = render(board(tasks, "all", new Set(["a"])));
    expect(container.querySelectorAll(".note-section")).toHaveLength(3);
    const drawn = cards(container);
    expect(drawn.length).toBeGreaterThan(0);
    expect(drawn.length).toBeLessThanOrEqual(WINDOW_ROWS);
    expect(drawn.every((id) => tasks.find((t) => t.id === id)!.projectId !== "a")).toBe(true);
  });

  it.each([
    // counts, columns, window lines, what each grid draws [from, to, lines above, lines below]
    [[10], 1, [0, 4], [[0, 4, 0, 6]]],
    [[10], 3, [1, 3], [[3, 9, 1, 1]]],
    [[5, 0, 7], 2, [1, 4], [[2, 5, 1, 0], [0, 0, 0, 0], [0, 2, 0, 3]]],
    [[4, 4], 2, [3, 9], [[4, 4, 2, 0], [2, 4, 1, 0]]],
    [[], 2, [0, 3], []],
  ])("grids of %j cards, %i a line, lines %j", (counts, columns, [start, end], want) => {
    const parts = gridParts(counts, columns, start, end, 10);
    expect(parts.map((p) => [p.from, p.to, p.paddingTop / 10, p.paddingBottom / 10])).toEqual(want);
  });
});
