// Lets the browser draw a change before heavy work that follows it.

/** How long to wait for a frame that may never come (a hidden window draws none). */
const NO_FRAME_MS = 50;

/** Resolves just after the next frame has been drawn, or after 50 ms without one. */
export function afterNextFrame(): Promise<void> {
  return new Promise((resolve) => {
    if (typeof requestAnimationFrame !== "function") {
      setTimeout(resolve, 0);
      return;
    }
    const fallback = setTimeout(resolve, NO_FRAME_MS);
    requestAnimationFrame(() => {
      clearTimeout(fallback);
      setTimeout(resolve, 0);
    });
  });
}
