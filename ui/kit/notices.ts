// The quiet notice at the bottom of the window: one short text at a time,
// optionally with one action ("Undo"). Anything may post one; the root draws
// the board with `NoticeArea`.

export interface NoticeAction {
  label: string;
  run: () => void;
}

export interface Notice {
  /** Tells notices apart, so a newer one with the same text restarts the timer. */
  id: number;
  text: string;
  action?: NoticeAction;
}

/** How long a notice stays unless the pointer or the focus rests on it. */
export const NOTICE_MS = 6000;

export interface NoticeBoard {
  /** Shows `text` (replacing any notice shown) and answers its id. */
  show(text: string, action?: NoticeAction): number;
  /** Hides the notice `id`, or whichever shows when no id is given. */
  dismiss(id?: number): void;
  current(): Notice | null;
  subscribe(listener: () => void): () => void;
}

export function createNoticeBoard(): NoticeBoard {
  let shown: Notice | null = null;
  let nextId = 1;
  const listeners = new Set<() => void>();
  const set = (notice: Notice | null) => {
    shown = notice;
    for (const listener of [...listeners]) listener();
  };
  return {
    show(text, action) {
      const id = nextId++;
      set(action ? { id, text, action } : { id, text });
      return id;
    },
    dismiss(id) {
      if (shown && (id === undefined || shown.id === id)) set(null);
    },
    current: () => shown,
    subscribe(listener) {
      listeners.add(listener);
      return () => listeners.delete(listener);
    },
  };
}

/** The page's one board. */
export const notices = createNoticeBoard();

/** Shows a notice on the page's board: a short text and, optionally, one action. */
export function showNotice(text: string, action?: NoticeAction): number {
  return notices.show(text, action);
}
