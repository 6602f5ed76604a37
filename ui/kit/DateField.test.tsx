// @vitest-environment jsdom
// The date field: typed forms, the note when a text is no date, clearing, and
// the calendar popup's keys. Today is Tuesday 2026-12-15 throughout.
import { act, cleanup, fireEvent, render, screen } from "@testing-library/react";
import { useState } from "react";
import { afterEach, describe, expect, it, vi } from "vitest";
import { DateField } from "./DateField";

const TODAY = "2026-12-15";

function Host({ initial = "", onSubmit = () => {} }: { initial?: string; onSubmit?: () => void }) {
  const [value, setValue] = useState(initial);
  return (
    <form
      onSubmit={(e) => {
        e.preventDefault();
        onSubmit();
      }}
      onKeyDown={(e) => {
        if (e.key === "Enter") onSubmit();
      }}
    >
      <DateField label="Due date" value={value} onChange={setValue} today={TODAY} locale="en-US" />
      <span data-testid="value">{value}</span>
      <button type="button">elsewhere</button>
    </form>
  );
}

const field = () => screen.getByRole("textbox", { name: "Due date" }) as HTMLInputElement;
const stored = () => screen.getByTestId("value").textContent;
const note = () => document.querySelector(".date-note")!.textContent;
const day = (name: string) => document.querySelector(`td[aria-label="${name}"]`) as HTMLElement;

function typeText(text: string) {
  fireEvent.focus(field());
  fireEvent.change(field(), { target: { value: text } });
}

function leave() {
  fireEvent.blur(field(), { relatedTarget: screen.getByText("elsewhere") });
}

afterEach(cleanup);

describe("DateField: the text box", () => {
  it("shows a placeholder, never a date, while empty, and the locale's date once set", () => {
    render(<Host />);
    expect(field().value).toBe("");
    expect(field().placeholder).toBe("No due date");
    expect(screen.queryByRole("button", { name: "Clear date" })).toBeNull();
    typeText("24.12.");
    leave();
    expect(stored()).toBe("2026-12-24");
    expect(field().value).toBe("Thu, Dec 24, 2026");
  });

  it.each([
    ["2026-12-24", "2026-12-24"],
    ["24.12.", "2026-12-24"],
    ["12/24", "2026-12-24"],
    ["today", "2026-12-15"],
    ["tomorrow", "2026-12-16"],
    ["fri", "2026-12-18"],
    ["friday", "2026-12-18"],
    ["+3d", "2026-12-18"],
    ["+2w", "2026-12-29"],
  ])("typing %s sets %s", (text, due) => {
    render(<Host initial="2027-05-01" />);
    typeText(text);
    expect(stored()).toBe(due); // at once, so that Enter submits the new date
    leave();
    expect(stored()).toBe(due);
    expect(note()).toBe("");
  });

  it("puts the earlier date back and says so when the text is no date", () => {
    render(<Host initial="2026-12-24" />);
    typeText("12/2"); // on the way to something: read as 2 December meanwhile
    expect(stored()).toBe("2027-12-02");
    typeText("12/2x");
    leave();
    expect(stored()).toBe("2026-12-24");
    expect(field().value).toBe("Thu, Dec 24, 2026");
    expect(note()).toBe("“12/2x” is not a date Tickwell can read; kept Thu, Dec 24, 2026.");
    expect(field().getAttribute("aria-invalid")).toBe("true");

    typeText("tomorrow");
    expect(note()).toBe("");
  });

  it("says an empty field stays empty after a text that is no date", () => {
    render(<Host />);
    typeText("31.02.");
    leave();
    expect(stored()).toBe("");
    expect(field().value).toBe("");
    expect(note()).toBe("“31.02.” is not a date Tickwell can read; still no date.");
  });

  it("submits the form on Enter with a date, and holds back Enter on a text that is no date", () => {
    const onSubmit = vi.fn();
    render(<Host onSubmit={onSubmit} />);
    typeText("fri");
    fireEvent.keyDown(field(), { key: "Enter" });
    expect(onSubmit).toHaveBeenCalledTimes(1);
    expect(stored()).toBe("2026-12-18");

    typeText("someday");
    fireEvent.keyDown(field(), { key: "Enter" });
    expect(onSubmit).toHaveBeenCalledTimes(1);
    expect(stored()).toBe("2026-12-18");
    expect(note()).toMatch(/^“someday” is not a date/);
  });

  it("ends the typing when the focus moves to the field's own buttons", () => {
    render(<Host initial="2026-12-24" />);
    typeText("someday");
    fireEvent.blur(field(), { relatedTarget: screen.getByRole("button", { name: "Choose date" }) });
    expect(stored()).toBe("2026-12-24");
    expect(note()).toMatch(/^“someday” is not a date/);
  });

  it("clears with Delete and with the clear button, back to the placeholder", () => {
    render(<Host initial="2026-12-24" />);
    fireEvent.keyDown(field(), { key: "Delete" });
    expect(stored()).toBe("");
    expect(field().value).toBe("");

    typeText("+3d");
    leave();
    fireEvent.click(screen.getByRole("button", { name: "Clear date" }));
    expect(stored()).toBe("");
    expect(document.activeElement).toBe(field());
  });

  it("is named for screen readers and described by the forms it takes", () => {
    render(<Host />);
    const described = field().getAttribute("aria-describedby")?.split(" ") ?? [];
    const texts = described.map((id) => document.getElementById(id)?.textContent ?? "");
    expect(texts[0]).toMatch(/12\/24, 24\.12\., fri, tomorrow or \+3d/);
  });
});

describe("DateField: the calendar popup", () => {
  const focusedDay = () => (document.activeElement as HTMLElement).getAttribute("aria-label");
  const key = (k: string, extra: object = {}) => fireEvent.keyDown(document.activeElement as Element, { key: k, ...extra });

  it("opens on the field's date with Down, moves by day, week and month, and picks with Enter", () => {
    render(<Host initial="2026-12-24" />);
    field().focus();
    key("ArrowDown");
    expect(screen.getByRole("dialog")).toBeTruthy();
    expect(screen.getByText("December 2026")).toBeTruthy();
    expect(focusedDay()).toBe("Thursday, December 24, 2026");

    key("ArrowRight");
    expect(focusedDay()).toBe("Friday, December 25, 2026");
    key("ArrowLeft");
    key("ArrowLeft");
    expect(focusedDay()).toBe("Wednesday, December 23, 2026");
    key("ArrowDown");
    expect(focusedDay()).toBe("Wednesday, December 30, 2026");
    key("ArrowDown"); // into the next year
    expect(focusedDay()).toBe("Wednesday, January 6, 2027");
    expect(screen.getByText("January 2027")).toBeTruthy();
    key("ArrowUp");
    expect(focusedDay()).toBe("Wednesday, December 30, 2026");
    key("PageDown"); // 30 January
    key("PageDown"); // no 30 February: its last day
    expect(focusedDay()).toBe("Sunday, February 28, 2027");
    key("PageUp");
    expect(focusedDay()).toBe("Thursday, January 28, 2027");
    key("Home");
    expect(focusedDay()).toBe("Monday, January 25, 2027");
    key("End");
    expect(focusedDay()).toBe("Sunday, January 31, 2027");

    key("Enter");
    expect(stored()).toBe("2027-01-31");
    expect(screen.queryByRole("dialog")).toBeNull();
    expect(document.activeElement).toBe(field());
  });

  it("opens on today when empty; Escape closes it back to the field, changes nothing and goes no further", () => {
    const windowKeys = vi.fn();
    window.addEventListener("keydown", windowKeys);
    try {
      render(<Host />);
      fireEvent.click(screen.getByRole("button", { name: "Choose date" }));
      expect(focusedDay()).toBe("Tuesday, December 15, 2026");
      expect(document.activeElement?.getAttribute("aria-current")).toBe("date");
      key("ArrowRight");
      windowKeys.mockClear();
      key("Escape");
      expect(windowKeys).not.toHaveBeenCalled();
      expect(screen.queryByRole("dialog")).toBeNull();
      expect(document.activeElement).toBe(field());
      expect(stored()).toBe("");
      expect(field().value).toBe("");
    } finally {
      window.removeEventListener("keydown", windowKeys);
    }
  });

  it("marks the chosen day, picks a day by click, and closes when the focus leaves", () => {
    render(<Host initial="2026-12-24" />);
    fireEvent.click(screen.getByRole("button", { name: "Choose date" }));
    expect(day("Thursday, December 24, 2026").getAttribute("aria-selected")).toBe("true");
    fireEvent.click(screen.getByRole("button", { name: "Next month" }));
    expect(screen.getByText("January 2027")).toBeTruthy();
    fireEvent.click(day("Saturday, January 2, 2027"));
    expect(stored()).toBe("2027-01-02");

    fireEvent.click(screen.getByRole("button", { name: "Choose date" }));
    act(() => {
      fireEvent.blur(document.activeElement as Element, { relatedTarget: screen.getByText("elsewhere") });
    });
    expect(screen.queryByRole("dialog")).toBeNull();
    expect(stored()).toBe("2027-01-02");
  });
});
