// @vitest-environment jsdom
import { act, cleanup, fireEvent, render, screen } from "@testing-library/react";
import { $getRoot, $isTextNode, $setSelection, type LexicalEditor } from "lexical";
import { afterEach, describe, expect, it, vi } from "vitest";
import NoteEditor, { type NoteEditorProps } from "./NoteEditor";

afterEach(cleanup);

function renderEditor(markdown: string, overrides: Partial<NoteEditorProps> = {}) {
  const props: NoteEditorProps = {
    noteId: "note-1",
    markdown,
    placeholder: "Write anything",
    onChange: vi.fn(),
    onBlur: vi.fn(),
    onOpenLink: vi.fn(),
    ...overrides,
  };
  const view = render(<NoteEditor {...props} />);
  return { ...view, props };
}

const TOOLBAR_LABELS = [
  "Bold (Ctrl+B)",
  "Italic (Ctrl+I)",
  "Heading",
  "Bulleted list",
  "Numbered list",
  "Checklist",
  "Quote",
  "Code",
  "Link",
];

/** The editor behind a rendered content area. */
function editorOf(container: HTMLElement): LexicalEditor {
  const root = container.querySelector(".note-input") as (HTMLElement & { __lexicalEditor?: LexicalEditor }) | null;
  if (!root?.__lexicalEditor) throw new Error("no editor mounted");
  return root.__lexicalEditor;
}

/** Selects `length` characters of the first text from `offset`. */
function selectText(editor: LexicalEditor, offset: number, length: number) {
  editor.update(
    () => {
      const text = $getRoot().getFirstDescendant();
      if (!$isTextNode(text)) throw new Error("no text");
      text.select(offset, offset + length);
    },
    { discrete: true },
  );
}

async function applyLink(typed: string) {
  fireEvent.click(screen.getByLabelText("Link"));
  const field = screen.getByPlaceholderText("https://");
  fireEvent.change(field, { target: { value: typed } });
  fireEvent.keyDown(field, { key: "Enter" });
  await act(async () => {});
}

describe("NoteEditor", () => {
  it("draws the loaded note with the content classes and reports nothing", async () => {
    const body = [
      "# One",
      "## Two",
      "#### Four",
      "> quoted",
      "- [x] done",
      "- [ ] open",
      "",
      "1. first",
      "    - nested",
      "",
      "plain **bold** *it* `code` ~~gone~~ [link](https://example.com)",
      "```",
      "block",
      "```",
    ].join("\n");
    const { container, props } = renderEditor(body);
    await act(async () => {});
    const input = container.querySelector(".note-wysiwyg .note-input");
    expect(input?.getAttribute("aria-label")).toBe("Note");
    const classOf = (selector: string) => container.querySelector(selector)?.className ?? "(missing)";
    expect(classOf("h1")).toContain("ne-h1");
    expect(classOf("h2")).toContain("ne-h2");
    expect(classOf("h4")).toContain("ne-h3");
    expect(classOf("blockquote")).toContain("ne-quote");
    expect(classOf("ol")).toContain("ne-ol");
    expect(classOf("li.ne-li-checked")).toContain("ne-li");
    expect(container.querySelectorAll("li.ne-li-unchecked")).toHaveLength(1);
    expect(container.querySelectorAll("li.ne-li-nested")).toHaveLength(1);
    // Checkbox items sit in a group, not in a list, which may hold only list items.
    const checkList = container.querySelector("li.ne-li-checked")!.parentElement!;
    expect(checkList.getAttribute("role")).toBe("group");
    expect(container.querySelector("ol")!.hasAttribute("role")).toBe(false);
    expect(classOf("a")).toContain("ne-link");
    expect(container.querySelector(".ne-bold")?.textContent).toBe("bold");
    expect(container.querySelector(".ne-italic")?.textContent).toBe("it");
    expect(container.querySelector(".ne-code")?.textContent).toBe("code");
    expect(container.querySelector(".ne-strike")?.textContent).toBe("gone");
    expect(classOf("code.ne-codeblock, .ne-codeblock")).toContain("ne-codeblock");
    expect(container.querySelector(".note-placeholder")).toBeNull();
    expect(props.onChange).not.toHaveBeenCalled();
  });

  it("shows the placeholder over an empty note", async () => {
    const { container } = renderEditor("");
    await act(async () => {});
    expect(container.querySelector(".note-placeholder")?.textContent).toBe("Write anything");
  });

  it("has the toolbar above the content, buttons in order, none pressed at first", async () => {
    const { container } = renderEditor("text");
    await act(async () => {});
    const toolbar = container.querySelector(".notes-toolbar");
    const buttons = [...(toolbar?.querySelectorAll("button") ?? [])];
    expect(buttons.map((b) => b.getAttribute("aria-label"))).toEqual(TOOLBAR_LABELS);
    expect(buttons.map((b) => b.title)).toEqual(TOOLBAR_LABELS);
    expect(buttons.every((b) => b.getAttribute("aria-pressed") === "false")).toBe(true);
    expect(toolbar?.compareDocumentPosition(container.querySelector(".note-wysiwyg")!)).toBe(Node.DOCUMENT_POSITION_FOLLOWING);
  });

  it("opens the link field with its placeholder, and Escape closes and empties it", async () => {
    renderEditor("text");
    await act(async () => {});
    fireEvent.click(screen.getByLabelText("Link"));
    const field = screen.getByPlaceholderText("https://") as HTMLInputElement;
    expect(field.className).toBe("notes-link-input");
    expect(document.activeElement).toBe(field);
    expect(screen.getByLabelText("Link").getAttribute("aria-pressed")).toBe("true");
    fireEvent.change(field, { target: { value: "example.com" } });
    fireEvent.keyDown(field, { key: "Escape" });
    expect(screen.queryByPlaceholderText("https://")).toBeNull();
    fireEvent.click(screen.getByLabelText("Link"));
    expect((screen.getByPlaceholderText("https://") as HTMLInputElement).value).toBe("");
  });

  it.each<[string, string, string | null]>([
    ["a bare host and path gets https://", "example.com/docs", "see [docs](https://example.com/docs) here"],
    ["a mail address is kept", "mailto:me@example.com", "see [docs](mailto:me@example.com) here"],
    ["another scheme makes no link", "ftp://files.example.com", null],
    ["an empty field makes no link", "   ", null],
  ])("the link field: %s", async (_case, typed, written) => {
    const { container, props } = renderEditor("see docs here");
    await act(async () => {});
    selectText(editorOf(container), 4, 4);
    await applyLink(typed);
    expect(screen.queryByPlaceholderText("https://")).toBeNull();
    if (written === null) expect(props.onChange).not.toHaveBeenCalled();
    else expect(props.onChange).toHaveBeenLastCalledWith(written);
  });

  it("gives the link holding the selection the new address", async () => {
    const { container, props } = renderEditor("[docs](https://old.example.com)");
    await act(async () => {});
    selectText(editorOf(container), 1, 0);
    await act(async () => {});
    expect(screen.getByLabelText("Link").getAttribute("aria-pressed")).toBe("true");
    await applyLink("new.example.com");
    expect(props.onChange).toHaveBeenLastCalledWith("[docs](https://new.example.com)");
  });

  it("shows the pressed states of the selection's start", async () => {
    const { container } = renderEditor("## **Bold** heading\n- item");
    await act(async () => {});
    const editor = editorOf(container);
    selectText(editor, 1, 2);
    await act(async () => {});
    const pressed = () =>
      TOOLBAR_LABELS.filter((label) => screen.getByLabelText(label).getAttribute("aria-pressed") === "true");
    expect(pressed()).toEqual(["Bold (Ctrl+B)", "Heading"]);
    editor.update(() => $getRoot().selectEnd(), { discrete: true });
    await act(async () => {});
    expect(pressed()).toEqual(["Bulleted list"]);
    // With no text selection the states stay as they were.
    editor.update(() => $setSelection(null), { discrete: true });
    await act(async () => {});
    expect(pressed()).toEqual(["Bulleted list"]);
  });

  it("hands only web and mail links to the opener, and only on Ctrl+click", async () => {
    const { container, props } = renderEditor("[web](https://example.com/a) [bad](javascript:alert(1))");
    await act(async () => {});
    const [web, bad] = [...container.querySelectorAll("a")];
    const plain = fireEvent.click(web);
    expect(plain).toBe(false); // default prevented: the web view stays on the page
    expect(props.onOpenLink).not.toHaveBeenCalled();
    fireEvent.click(web, { ctrlKey: true });
    fireEvent.click(bad, { ctrlKey: true });
    expect(props.onOpenLink).toHaveBeenCalledTimes(1);
    expect(props.onOpenLink).toHaveBeenCalledWith("https://example.com/a");
  });

  it("calls onBlur when the focus leaves the content area", async () => {
    const { container, props } = renderEditor("text");
    await act(async () => {});
    const input = container.querySelector(".note-input") as HTMLElement;
    fireEvent.focusOut(input, { relatedTarget: document.body });
    expect(props.onBlur).toHaveBeenCalledTimes(1);
  });
});
