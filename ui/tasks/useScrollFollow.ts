// Keeps a window of drawn items following the scroll of the main area (or the
// page) and the window's size: `follow(false)` once when the element or its
// item count changes, `follow(true)` inside every scroll and resize event.
import { type RefObject, useLayoutEffect } from "react";

export function useScrollFollow(
  element: RefObject<HTMLElement | null>,
  follow: (drawNow: boolean) => void,
  count: number,
): void {
  useLayoutEffect(() => {
    const el = element.current;
    if (!el) return;
    const scroller: EventTarget = el.closest(".main") ?? window;
    follow(false);
    const onMove = () => follow(true);
    scroller.addEventListener("scroll", onMove, { passive: true });
    window.addEventListener("resize", onMove);
    return () => {
      scroller.removeEventListener("scroll", onMove);
      window.removeEventListener("resize", onMove);
    };
  }, [element, follow, count]);
}
