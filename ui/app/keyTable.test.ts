import { describe, expect, it } from "vitest";
import { isField, keepsContextMenu, keyCommand, type ElementLike, type KeyCommand, type KeyPress, type KeySituation } from "./keyTable";

type Mods = "" | "ctrl" | "meta" | "alt" | "shift" | "ctrl+shift" | "ctrl+alt" | "meta+shift";

function press(key: string, mods: Mods = ""): KeyPress {
  return {
    key,
    ctrlKey: mods.includes("ctrl"),
    metaKey: mods.includes("meta"),
    altKey: mods.includes("alt"),
    shiftKey: mods.includes("shift"),
  };
}

const calm: KeySituation = { dialogOpen: false, inField: false };
const typing: KeySituation = { dialogOpen: false, inField: true };
const dialog: KeySituation = { dialogOpen: true, inField: false };
const dialogField: KeySituation = { dialogOpen: true, inField: true };

const search: KeyCommand = { action: "focus-search", suppressDefault: true, blurField: false };
const composer: KeyCommand = { action: "open-composer", suppressDefault: true, blurField: false };
const newProject: KeyCommand = { action: "create-project", suppressDefault: true, blurField: false };
const undo: KeyCommand = { action: "undo", suppressDefault: true, blurField: false };
const redo: KeyCommand = { action: "redo", suppressDefault: true, blurField: false };

describe("keyCommand", () => {
  it.each<[string, KeyPress, KeySituation, KeyCommand | null]>([
    // Ctrl/Meta+K: always, in either letter case.
    ["Ctrl+K on the page", press("k", "ctrl"), calm, search],
    ["Meta+K in a field", press("k", "meta"), typing, search],
    ["Ctrl+Shift+K in a dialog's field", press("K", "ctrl+shift"), dialogField, search],
    ["K alone on the page", press("k"), calm, null],
    ["Alt+K", press("k", "alt"), calm, null],
    // Escape: dialogs first, else the composer and menus; a field loses the focus.
    ["Escape on the page", press("Escape"), calm, { action: "close-composer-and-menus", suppressDefault: false, blurField: false }],
    ["Escape in the composer's field", press("Escape"), typing, { action: "close-composer-and-menus", suppressDefault: false, blurField: true }],
    ["Escape over a dialog", press("Escape"), dialog, { action: "close-dialogs", suppressDefault: false, blurField: false }],
    ["Escape in a dialog's field", press("Escape"), dialogField, { action: "close-dialogs", suppressDefault: false, blurField: true }],
    ["Ctrl+Escape still closes", press("Escape", "ctrl"), calm, { action: "close-composer-and-menus", suppressDefault: false, blurField: false }],
    // N, P and "/": only bare, outside fields and dialogs; Shift doesn't matter.
    ["N", press("n"), calm, composer],
    ["Shift+N", press("N", "shift"), calm, composer],
    ["P", press("p"), calm, newProject],
    ["Shift+P", press("P", "shift"), calm, newProject],
    ["/", press("/"), calm, search],
    ["n typed in the search field", press("n"), typing, null],
    ["/ typed in a field", press("/"), typing, null],
    ["N with the task editor open", press("n"), dialog, null],
    ["P with a dialog open", press("p"), dialog, null],
    ["/ with a dialog open", press("/"), dialog, null],
    ["Ctrl+N", press("n", "ctrl"), calm, null],
    ["Meta+N", press("n", "meta"), calm, null],
    ["Alt+N", press("n", "alt"), calm, null],
    ["Alt+P", press("p", "alt"), calm, null],
    ["Ctrl+/", press("/", "ctrl"), calm, null],
    // Undo and redo: on the page only; in a field the text's own undo, and a
    // dialog's edits are not the workspace's.
    ["Ctrl+Z", press("z", "ctrl"), calm, undo],
    ["Meta+Z", press("z", "meta"), calm, undo],
    ["Ctrl+Shift+Z (upper-case key)", press("Z", "ctrl+shift"), calm, redo],
    ["Meta+Shift+Z", press("Z", "meta+shift"), calm, redo],
    ["Ctrl+Y", press("y", "ctrl"), calm, redo],
    ["Ctrl+Z in a field", press("z", "ctrl"), typing, null],
    ["Ctrl+Shift+Z in a field", press("Z", "ctrl+shift"), typing, null],
    ["Ctrl+Y in a field", press("y", "ctrl"), typing, null],
    ["Ctrl+Z with a dialog open", press("z", "ctrl"), dialog, null],
    ["Ctrl+Alt+Z", press("z", "ctrl+alt"), calm, null],
    ["Z alone", press("z"), calm, null],
    // Keys that only look alike are left to the browser.
    ["Enter", press("Enter"), calm, null],
    ["the N of a named key", press("NumLock"), calm, null],
    ["a plain letter", press("x"), calm, null],
  ])("%s", (_name, key, page, expected) => {
    expect(keyCommand(key, page)).toEqual(expected);
  });
});

describe("fields", () => {
  const el = (tagName: string, extra: Partial<ElementLike> = {}): ElementLike => ({ tagName, ...extra });

  it.each<[string, ElementLike | null, boolean, boolean]>([
    // name, element, a field for the keys, keeps the usual context menu
    ["a text input", el("INPUT", { type: "text" }), true, true],
    ["an input without a type", el("INPUT"), true, true],
    ["a search input", el("INPUT", { type: "search" }), true, true],
    ["a date input", el("INPUT", { type: "date" }), true, true],
    ["a multi-line field", el("TEXTAREA"), true, true],
    ["editable content", el("DIV", { isContentEditable: true }), true, true],
    ["a picker", el("SELECT"), true, false],
    ["a checkbox", el("INPUT", { type: "checkbox" }), false, false],
    ["a button input", el("INPUT", { type: "Submit" }), false, false],
    ["a button", el("BUTTON"), false, false],
    ["a task row", el("LI"), false, false],
    ["nothing focused", null, false, false],
  ])("%s", (_name, element, field, menu) => {
    expect(isField(element)).toBe(field);
    expect(keepsContextMenu(element)).toBe(menu);
  });
});
