// @vitest-environment jsdom
import { act, cleanup, fireEvent, render, screen } from "@testing-library/react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { NoticeArea } from "./NoticeArea";
import { createNoticeBoard, NOTICE_MS } from "./notices";

const area = () => document.querySelector(".notice-area") as HTMLElement;

describe("NoticeArea", () => {
  beforeEach(() => vi.useFakeTimers());
  afterEach(() => {
    cleanup();
    vi.useRealTimers();
  });

  it("announces politely, never takes the focus, and leaves after its time", () => {
    const board = createNoticeBoard();
    render(
      <>
        <input aria-label="Title" />
        <NoticeArea board={board} />
      </>,
    );
    const field = screen.getByLabelText("Title");
    field.focus();
    const region = document.querySelector(".notice-area") as HTMLElement;
    expect(region.getAttribute("aria-live")).toBe("polite");
    expect(region.getAttribute("aria-atomic")).toBe("true");

    const run = vi.fn();
    act(() => void board.show("Task deleted", { label: "Undo", run }));
    expect(region.textContent).toBe("Task deletedUndo");
    expect(document.activeElement).toBe(field);
    act(() => vi.advanceTimersByTime(NOTICE_MS - 1));
    expect(region.textContent).toBe("Task deletedUndo");
    act(() => vi.advanceTimersByTime(1));
    expect(region.textContent).toBe("");
    expect(run).not.toHaveBeenCalled();
  });

  it("stays while the keyboard rests on its button, and runs the action once", () => {
    const board = createNoticeBoard();
    render(<NoticeArea board={board} />);
    const run = vi.fn();
    act(() => void board.show("3 completed tasks cleared", { label: "Undo", run }));
    const button = screen.getByRole("button", { name: "Undo" });
    act(() => button.focus());
    act(() => vi.advanceTimersByTime(NOTICE_MS * 3));
    expect(area().textContent).toContain("3 completed tasks cleared");
    fireEvent.click(button);
    expect(run).toHaveBeenCalledTimes(1);
    expect(area().textContent).toBe("");
  });

  it("restarts the time for a newer notice and shows text without an action alone", () => {
    const board = createNoticeBoard();
    render(<NoticeArea board={board} />);
    act(() => void board.show("Task deleted", { label: "Undo", run: () => {} }));
    act(() => vi.advanceTimersByTime(NOTICE_MS - 1000));
    act(() => void board.show("Undo skipped: the task no longer exists"));
    act(() => vi.advanceTimersByTime(NOTICE_MS - 1));
    expect(area().textContent).toBe("Undo skipped: the task no longer exists");
    expect(screen.queryByRole("button")).toBeNull();
  });
});
