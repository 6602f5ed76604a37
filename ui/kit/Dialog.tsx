// The dialog frames: a dimmed backdrop whose press closes, a dialog over it
// that keeps its presses to itself, and the focus held inside while it is
// open. `Dialog` is the form of the task editor and the project dialog;
// `FramedDialog` holds text that scrolls between a fixed head and foot
// (the settings panel, the information pages).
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

function Backdrop({ onClose, children }: { onClose: () => void; children: ReactNode }) {
  return (
    <div
      className="backdrop"
      onMouseDown={(e) => {
        if (e.target === e.currentTarget) onClose();
      }}
    >
      {children}
    </div>
  );
}

export function Dialog({ eyebrow, title, titleId, initialFocus, onSubmit, onClose, children }: Props) {
  const form = useRef<HTMLFormElement>(null);
  useDialogFocus(form, initialFocus);
  return (
    <Backdrop onClose={onClose}>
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
    </Backdrop>
  );
}

interface FramedProps {
  /** Names the kind of dialog for its styles ("settings", "info"). */
  kind: string;
  eyebrow: string;
  title: string;
  titleId: string;
  /** The icon in the head's tile. */
  icon: ReactNode;
  /** A line under the title, when there is one. */
  subtitle?: ReactNode;
  onClose: () => void;
  children: ReactNode;
}

export function FramedDialog({ kind, eyebrow, title, titleId, icon, subtitle, onClose, children }: FramedProps) {
  const dialog = useRef<HTMLDivElement>(null);
  useDialogFocus(dialog);
  return (
    <Backdrop onClose={onClose}>
      <div
        ref={dialog}
        className={`modal framed ${kind}`}
        role="dialog"
        aria-modal="true"
        aria-labelledby={titleId}
        onMouseDown={(e) => e.stopPropagation()}
      >
        <div className="modal-head">
          <span className="framed-tile">{icon}</span>
          <div className="framed-heading">
            <span className="modal-eyebrow">{eyebrow}</span>
            <h2 id={titleId}>{title}</h2>
            {subtitle}
          </div>
          <button type="button" className="icon" aria-label="Close" onClick={onClose}>
            <X size={18} />
          </button>
        </div>
        {/* Focusable, so that the keyboard can scroll the text. */}
        <div className={`framed-body ${kind}-body`} tabIndex={0} role="region" aria-labelledby={titleId}>
          {children}
        </div>
        <div className="framed-foot">
          <button type="button" className="primary" onClick={onClose}>
            Done
          </button>
        </div>
      </div>
    </Backdrop>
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
