// @vitest-environment jsdom
import { afterEach, describe, expect, it } from "vitest";
import { inertBackground } from "./inertBackground";

function el(tag: string, id: string | null, ...children: HTMLElement[]): HTMLElement {
  const element = document.createElement(tag);
  if (id) element.id = id;
  element.append(...children);
  return element;
}

function page() {
  const opener = el("button", "opener");
  opener.textContent = "Open";
  const ok = el("button", null);
  ok.textContent = "Ok";
  document.body.replaceChildren(
    el(
      "div",
      "root",
      el("aside", "side", opener),
      el("main", "main", el("div", "backdrop", el("div", "dialog", ok)), el("p", "beside")),
    ),
    el("div", "portal"),
  );
  const $ = (id: string) => document.getElementById(id)!;
  return $;
}

const inert = (el: HTMLElement) => el.inert === true;

afterEach(() => {
  document.body.replaceChildren();
});

describe("inertBackground", () => {
  it("makes every branch beside the dialog inert, not the dialog or its ancestors, and undoes that", () => {
    const $ = page();
    const undo = inertBackground($("dialog"));
    expect(["side", "beside", "portal"].map((id) => inert($(id)))).toEqual([true, true, true]);
    expect(["root", "main", "backdrop", "dialog"].map((id) => inert($(id)))).toEqual([false, false, false, false]);
    undo();
    expect(["side", "beside", "portal"].map((id) => inert($(id)))).toEqual([false, false, false]);
  });

  it("leaves what was inert before alone, and stacked dialogs undo in any order", () => {
    const $ = page();
    $("portal").inert = true;
    const first = inertBackground($("dialog"));
    $("portal").replaceChildren();
    const second = document.createElement("div");
    document.body.append(second);
    const undoSecond = inertBackground(second);
    expect(inert($("root"))).toBe(true);
    first(); // the first dialog closes while the second is still open
    expect(inert($("root"))).toBe(true);
    expect(inert($("side"))).toBe(false);
    undoSecond();
    expect(inert($("root"))).toBe(false);
    expect(inert($("portal"))).toBe(true);
  });
});
