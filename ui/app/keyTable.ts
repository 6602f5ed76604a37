// The page's single-key shortcuts, decided without touching the DOM: the root's
// window key handler passes the key press and what the page looks like at that
// moment, and carries out the answer.

/** The fields of a KeyboardEvent that the table reads. */
export interface KeyPress {
  key: string;
  ctrlKey: boolean;
  metaKey: boolean;
  altKey: boolean;
  /** Read for Ctrl+Shift+Z only. */
  shiftKey?: boolean;
}

/** The page at the moment of the key press. */
export interface KeySituation {
  /** The project dialog, the task editor, the information dialog or the settings panel is open. */
  dialogOpen: boolean;
  /** The key came from a field (see `isField`). */
  inField: boolean;
}

export type KeyAction =
  /** Move the focus to the top bar's search field. */
  | "focus-search"
  /** Close every dialog together and clear `addTaskAfterProject`. */
  | "close-dialogs"
  /** Close the composer (keeping its draft), the project menu and the sort menu. */
  | "close-composer-and-menus"
  /** Close the project menu and open the composer. */
  | "open-composer"
  /** Open the project dialog in create mode. */
  | "create-project"
  /** Take back the newest change to the workspace. */
  | "undo"
  /** Make the newest undone change again. */
  | "redo";

export interface KeyCommand {
  action: KeyAction;
  /** Call preventDefault on the event. */
  suppressDefault: boolean;
  /** Take the focus out of the field the key came from (Escape only). */
  blurField: boolean;
}

function command(action: KeyAction, suppressDefault: boolean, blurField = false): KeyCommand {
  return { action, suppressDefault, blurField };
}

/** What a key press does, or null when the page leaves it to the browser. Rows are checked in order. */
export function keyCommand(press: KeyPress, page: KeySituation): KeyCommand | null {
  const key = press.key.length === 1 ? press.key.toLowerCase() : press.key;

  // Works inside fields and over dialogs; with a modal dialog open the root
  // keeps the focus where it is, since the field sits behind the dialog.
  if (key === "k" && (press.ctrlKey || press.metaKey)) return command("focus-search", true);

  // Undo and redo of workspace changes; inside a field the keys keep their
  // meaning for the text, and a dialog's own edits are not the workspace's.
  if ((press.ctrlKey || press.metaKey) && !press.altKey && (key === "z" || key === "y")) {
    if (page.inField || page.dialogOpen) return null;
    return command(key === "y" || press.shiftKey ? "redo" : "undo", true);
  }

  if (key === "Escape") {
    return command(page.dialogOpen ? "close-dialogs" : "close-composer-and-menus", false, page.inField);
  }

  // Plain letters must keep typing in fields, and browser or desktop
  // combinations (Ctrl+N, Alt+P…) are not ours. Shift doesn't matter.
  const bare = !page.inField && !page.dialogOpen && !press.ctrlKey && !press.metaKey && !press.altKey;
  if (!bare) return null;
  if (key === "n") return command("open-composer", true);
  if (key === "p") return command("create-project", true);
  if (key === "/") return command("focus-search", true);
  return null;
}

/** The parts of an element that tell whether it takes typing or offers the usual edit menu. */
export interface ElementLike {
  tagName: string;
  /** The input's type, for INPUT elements. */
  type?: string;
  isContentEditable?: boolean;
}

// Inputs that are pressed or picked rather than typed into.
const NON_TEXT_INPUTS = new Set(["button", "checkbox", "color", "file", "hidden", "image", "radio", "range", "reset", "submit"]);

function isTextInput(el: ElementLike): boolean {
  return el.tagName.toUpperCase() === "INPUT" && !NON_TEXT_INPUTS.has((el.type ?? "text").toLowerCase());
}

function isTypingTarget(el: ElementLike): boolean {
  return isTextInput(el) || el.tagName.toUpperCase() === "TEXTAREA" || el.isContentEditable === true;
}

/** A field for the key table: a single-line input, a multi-line field, a picker or editable content. */
export function isField(el: ElementLike | null): boolean {
  if (!el) return false;
  return isTypingTarget(el) || el.tagName.toUpperCase() === "SELECT";
}

/** Whether the web view's own context menu (cut, copy, paste) stays available; pickers are not exempt. */
export function keepsContextMenu(el: ElementLike | null): boolean {
  return el !== null && isTypingTarget(el);
}
