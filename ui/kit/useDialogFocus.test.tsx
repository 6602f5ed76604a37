// @vitest-environment jsdom
// The dialog's hold on the page: the page behind turns inert once the dialog
// has opened (its animation's end or a timer), stacked dialogs never make
// each other inert, and closing gives all back.
import { act, cleanup, fireEvent, render } from "@testing-library/react";
import { useRef } from "react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { INERT_AFTER_MS, useDialogFocus } from "./useDialogFocus";

function TestDialog({ name }: { name: string }) {
  const dialog = useRef<HTMLDivElement>(null);
  useDialogFocus(dialog);
  return (
    <div className="backdrop">
      <div ref={dialog} role="dialog" aria-label={name} data-testid={name}>
        <button type="button">{`${name} ok`}</button>
      </div>
    </div>
  );
}

function Page({ dialogs }: { dialogs: string[] }) {
  return (
    <div>
      <button type="button" data-testid="behind">
        Behind
      </button>
      {dialogs.map((name) => (
        <TestDialog key={name} name={name} />
      ))}
    </div>
  );
}

const behind = () => document.querySelector<HTMLElement>("[data-testid=behind]")!;
const backdropOf = (name: string) => document.querySelector<HTMLElement>(`[data-testid=${name}]`)!.parentElement!;
const inertCount = () => [...document.querySelectorAll<HTMLElement>("*")].filter((e) => e.inert === true).length;

beforeEach(() => {
  vi.useFakeTimers();
});

afterEach(() => {
  cleanup();
  vi.useRealTimers();
});

describe("useDialogFocus", () => {
  it("makes the page inert only after the timer, and gives it back on close", () => {
    const view = render(<Page dialogs={["first"]} />);
    expect(behind().inert).not.toBe(true);
    act(() => void vi.advanceTimersByTime(INERT_AFTER_MS - 1));
    expect(behind().inert).not.toBe(true);
    act(() => void vi.advanceTimersByTime(1));
    expect(behind().inert).toBe(true);
    expect(backdropOf("first").inert).not.toBe(true);
    view.rerender(<Page dialogs={[]} />);
    expect(inertCount()).toBe(0);
  });

  it("makes the page inert when the dialog's opening animation ends, once", () => {
    render(<Page dialogs={["first"]} />);
    fireEvent.animationEnd(document.querySelector("[data-testid=first]")!);
    expect(behind().inert).toBe(true);
    const count = inertCount();
    act(() => void vi.advanceTimersByTime(INERT_AFTER_MS));
    expect(inertCount()).toBe(count);
  });

  it("a dialog closed before it turned the page inert leaves nothing inert", () => {
    const view = render(<Page dialogs={["first"]} />);
    view.rerender(<Page dialogs={[]} />);
    act(() => void vi.advanceTimersByTime(INERT_AFTER_MS * 2));
    expect(inertCount()).toBe(0);
  });

  it("an older dialog still waiting never makes a newer one inert, and takes its turn when that closes", () => {
    const view = render(<Page dialogs={["first"]} />);
    view.rerender(<Page dialogs={["first", "second"]} />);
    act(() => void vi.advanceTimersByTime(INERT_AFTER_MS));
    // The newest dialog holds the page: the first one's backdrop and the page are inert, not the second.
    expect(backdropOf("second").inert).not.toBe(true);
    expect(backdropOf("first").inert).toBe(true);
    expect(behind().inert).toBe(true);
    view.rerender(<Page dialogs={["first"]} />);
    expect(backdropOf("first").inert).not.toBe(true);
    expect(behind().inert).toBe(true);
    view.rerender(<Page dialogs={[]} />);
    expect(inertCount()).toBe(0);
  });
});
