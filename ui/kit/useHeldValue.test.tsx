// @vitest-environment jsdom
// A held value: what it was before the hold, through the hold and the frame
// after it; the live value otherwise. A value a frame late.
import { act, cleanup, renderHook } from "@testing-library/react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { useHeldValue, useValueAfterFrame } from "./useHeldValue";

beforeEach(() => {
  vi.useFakeTimers();
});

afterEach(() => {
  cleanup();
  vi.useRealTimers();
});

const hook = () =>
  renderHook(({ value, hold }: { value: number; hold: boolean }) => useHeldValue(value, hold), {
    initialProps: { value: 1, hold: false },
  });

/** Lets the frame after the hold be drawn (the frame, or the timer standing in for one). */
const nextFrame = () => act(() => vi.advanceTimersByTimeAsync(100));

describe("useHeldValue", () => {
  it("follows the value at once while nothing holds it", () => {
    const view = hook();
    view.rerender({ value: 2, hold: false });
    expect(view.result.current).toBe(2);
  });

  it("keeps the value from before the hold, also when it changes in the render that starts it", async () => {
    const view = hook();
    view.rerender({ value: 2, hold: true });
    expect(view.result.current).toBe(1);
    view.rerender({ value: 3, hold: true });
    await nextFrame();
    expect(view.result.current).toBe(1);
  });

  it("shows the latest value a frame after the hold ends, not in the render that ends it", async () => {
    const view = hook();
    view.rerender({ value: 2, hold: true });
    view.rerender({ value: 3, hold: false });
    expect(view.result.current).toBe(1);
    await nextFrame();
    expect(view.result.current).toBe(3);
    view.rerender({ value: 4, hold: false });
    expect(view.result.current).toBe(4);
  });

  it("a hold that starts again before the release keeps holding", async () => {
    const view = hook();
    view.rerender({ value: 2, hold: true });
    view.rerender({ value: 2, hold: false });
    view.rerender({ value: 3, hold: true });
    await nextFrame();
    expect(view.result.current).toBe(1);
    view.rerender({ value: 3, hold: false });
    await nextFrame();
    expect(view.result.current).toBe(3);
  });
});

describe("useValueAfterFrame", () => {
  it("shows a change from the next frame on, and the latest of changes made before it", async () => {
    const view = renderHook(({ value }: { value: string }) => useValueAfterFrame(value), { initialProps: { value: "all" } });
    view.rerender({ value: "p1" });
    expect(view.result.current).toBe("all");
    view.rerender({ value: "p2" });
    await nextFrame();
    expect(view.result.current).toBe("p2");
    view.rerender({ value: "p2" });
    await nextFrame();
    expect(view.result.current).toBe("p2");
  });
});
