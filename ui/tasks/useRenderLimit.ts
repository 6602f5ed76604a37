// Long task lists draw in pages: the first page at once, the next whenever
// the end of what is drawn comes near the viewport. A workspace of thousands
// of tasks then costs one page per keystroke, not thousands of rows.
import { useEffect, useRef, useState } from "react";

export const RENDER_PAGE = 40;

/**
 * How many items to draw, and a ref for an element placed after them; the
 * count starts again at one page whenever `resetKey` changes.
 */
export function useRenderLimit(total: number, resetKey: string) {
  const [state, setState] = useState({ key: resetKey, limit: RENDER_PAGE });
  const limit = state.key === resetKey ? state.limit : RENDER_PAGE;
  if (state.key !== resetKey) setState({ key: resetKey, limit: RENDER_PAGE });
  const sentinel = useRef<HTMLDivElement | null>(null);
  const more = limit < total;

  useEffect(() => {
    const el = sentinel.current;
    if (!more || !el || typeof IntersectionObserver === "undefined") return;
    const observer = new IntersectionObserver(
      (entries) => {
        if (entries.some((e) => e.isIntersecting)) {
          setState((s) => ({ key: s.key, limit: s.limit + RENDER_PAGE }));
        }
      },
      { root: el.closest(".main"), rootMargin: "900px 0px" },
    );
    observer.observe(el);
    return () => observer.disconnect();
  }, [more, limit]);

  return { limit, more, sentinel };
}
