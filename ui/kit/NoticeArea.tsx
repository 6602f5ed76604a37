// Draws the notice board: a polite live region that is always in the page, so
// screen readers announce each notice as it appears. It never takes the
// focus; its action button is in the normal Tab order. A notice leaves after
// NOTICE_MS, but not while the pointer or the focus rests on it.
import { useEffect, useState, useSyncExternalStore } from "react";
import { NOTICE_MS, type NoticeBoard, notices } from "./notices";

export function NoticeArea({ board = notices }: { board?: NoticeBoard }) {
  const notice = useSyncExternalStore(board.subscribe, board.current);
  const [held, setHeld] = useState({ pointer: false, focus: false });
  const resting = held.pointer || held.focus;

  useEffect(() => {
    if (!notice || resting) return;
    const timer = setTimeout(() => board.dismiss(notice.id), NOTICE_MS);
    return () => clearTimeout(timer);
  }, [board, notice, resting]);

  useEffect(() => setHeld({ pointer: false, focus: false }), [notice?.id]);

  return (
    // A live region without the status role: that role belongs to the storage strip.
    <div className="notice-area" aria-live="polite" aria-atomic="true">
      {notice && (
        <div
          className="notice"
          key={notice.id}
          onMouseEnter={() => setHeld((h) => ({ ...h, pointer: true }))}
          onMouseLeave={() => setHeld((h) => ({ ...h, pointer: false }))}
          onFocus={() => setHeld((h) => ({ ...h, focus: true }))}
          onBlur={() => setHeld((h) => ({ ...h, focus: false }))}
        >
          <span className="notice-text">{notice.text}</span>
          {notice.action && (
            <button
              type="button"
              className="notice-action"
              onClick={() => {
                const action = notice.action;
                board.dismiss(notice.id);
                action?.run();
              }}
            >
              {notice.action.label}
            </button>
          )}
        </div>
      )}
    </div>
  );
}
