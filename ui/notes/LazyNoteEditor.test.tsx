// @vitest-environment jsdom
import { act, cleanup, render, screen } from "@testing-library/react";
import { afterEach, expect, it, vi } from "vitest";
import type { NoteEditorProps } from "./NoteEditor";

afterEach(cleanup);

let release: () => void = () => {};
const gate = new Promise<void>((resolve) => {
  release = resolve;
});

vi.mock("./NoteEditor", async () => {
  await gate;
  return { default: (props: NoteEditorProps) => <div data-testid="editor">{props.markdown}</div> };
});

const props: NoteEditorProps = {
  noteId: "note-1",
  markdown: "# Hello",
  placeholder: "",
  onChange: () => {},
  onBlur: () => {},
  onOpenLink: () => {},
};

it("shows the loading line until the chunk arrives, then the editor; later editors show at once", async () => {
  const { LazyNoteEditor } = await import("./LazyNoteEditor");
  render(<LazyNoteEditor {...props} />);
  expect(screen.getByText("Loading editor…")).toBeTruthy();
  expect(screen.queryByTestId("editor")).toBeNull();

  await act(async () => release());
  expect((await screen.findByTestId("editor")).textContent).toBe("# Hello");
  cleanup();

  // The loaded code draws the next editor in the same render, no loading line.
  render(<LazyNoteEditor {...props} markdown="second" />);
  expect(screen.queryByText("Loading editor…")).toBeNull();
  expect(screen.getByTestId("editor").textContent).toBe("second");
});
