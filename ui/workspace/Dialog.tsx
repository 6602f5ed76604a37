// The frame shared by the task editor and the project dialog: a dimmed
// backdrop whose press closes, a form over it that keeps its presses to
// itself, and the focus held inside while it is open.
import { type ReactNode, type RefObject, useRef } from "react";
import { useDialogFocus } from "./useDialogFocus";
import { X } from "./icons";

interface Props {
  eyebrow: string;
  title: string;
  titleId: string;
  initialFocus: RefObject<HTMLElement | null>;
  onSubmit: () => void;
  onClose: () => void;
  children: ReactNode;
}

export function Dialog({ eyebrow, title, titleId, initialFocus, onSubmit, onClose, children }: Props) {
  const form = useRef<HTMLFormElement>(null);
  useDialogFocus(form, initialFocus);
  return (
    <div
      className="backdrop"
      onMouseDown={(e) => {
        if (e.target === e.currentTarget) onClose();
      }}
    >
      <form
        ref={form}
        className="modal"
        role="dialog"
        aria-modal="true"
        aria-labelledby={titleId}
        onMouseDown={(e) => e.stopPropagation()}
        onSubmit={(e) => {
          e.preventDefault();
          onSubmit();
        }}
      >
        <div className="modal-head">
          <div>
            <span className="modal-eyebrow">{eyebrow}</span>
            <h2 id={titleId}>{title}</h2>
          </div>
          <button type="button" className="icon" aria-label="Close" onClick={onClose}>
            <X size={18} />
          </button>
        </div>
        {children}
      </form>
    </div>
  );
}

/** A field: its caption (with "optional" in italics when marked) over its control. */
export function Field({ caption, optional, children }: { caption: string; optional?: boolean; children: ReactNode }) {
  return (
    <label className="field">
      <span className="field-caption">
        {caption}
        {optional && <em> optional</em>}
      </span>
      {children}
    </label>
  );
}
