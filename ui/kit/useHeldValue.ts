// A value shown somewhere far from where the user is looking (a count in
// the sidebar) can wait while something near the pointer animates, and then
// follow in a frame of its own.
//
// Measured in the web view: a row in the middle of the list and a count in
// the sidebar changing in one frame cost as much as repainting most of the
// window, where each alone costs a few lines. Holding the far
// value until the near change is drawn makes two small repaints of one large.
import { useEffect, useReducer, useRef, useState } from "react";
import { afterNextFrame } from "./frames";

/**
 * `value` as it was before `hold` began, for as long as `hold` is true and
 * for one frame after it ends (the frame that draws what ended it); `value`
 * itself at any other time.
 */
export function useHeldValue<T>(value: T, hold: boolean): T {
  const shown = useRef(value);
  const waiting = useRef(false);
  const [, release] = useReducer((n: number) => n + 1, 0);
  if (hold) waiting.current = true;
  else if (!waiting.current) shown.current = value;

  // Keyed on the value too: a render that held and was never committed still
  // gets its release from the next commit that does not hold.
  useEffect(() => {
    if (hold || !waiting.current) return;
    let live = true;
    void afterNextFrame().then(() => {
      if (!live) return;
      waiting.current = false;
      release();
    });
    return () => {
      live = false;
    };
  }, [hold, value]);

  return shown.current;
}

/**
 * `value` a frame late: what changes with it elsewhere is drawn first, and
 * it follows in the next frame.
 */
export function useValueAfterFrame<T>(value: T): T {
  const [shown, setShown] = useState(value);
  useEffect(() => {
    if (Object.is(shown, value)) return;
    let live = true;
    void afterNextFrame().then(() => {
      if (live) setShown(value);
    });
    return () => {
      live = false;
    };
  }, [shown, value]);
  return shown;
}
