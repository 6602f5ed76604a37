// @vitest-environment jsdom
// The repeat picker: the named rules, "Custom…" with typed forms, and the note
// when a typed text is no rule.
import { act, cleanup, fireEvent, render, screen } from "@testing-library/react";
import { useState } from "react";
import { afterEach, describe, expect, it, vi } from "vitest";
import { RepeatField } from "./RepeatField";
import { TimeField } from "./TimeField";

function Host({ initial = "", onSubmit = () => {} }: { initial?: string; onSubmit?: () => void }) {
  const [value, setValue] = useState(initial);
  return (
    <form
      onSubmit={(e) => e.preventDefault()}
      onKeyDown={(e) => {
        if (e.key === "Enter") onSubmit();
      }}
    >
      <RepeatField label="Repeat" value={value} onChange={setValue} />
      <span data-testid="value">{value}</span>
    </form>
  );
}

const picker = () => screen.getByRole("combobox", { name: "Repeat" }) as HTMLSelectElement;
const box = () => screen.queryByRole("textbox", { name: "Custom repeat rule" }) as HTMLInputElement | null;
const stored = () => screen.getByTestId("value").textContent;
const note = () => document.querySelector(".repeat-field .date-note")!.textContent;

afterEach(cleanup);

describe("RepeatField", () => {
  it("offers none, the named rules and Custom…, and stores the picked rule", () => {
    render(<Host />);
    expect([...picker().options].map((o) => o.textContent)).toEqual([
      "Doesn't repeat",
      "Daily",
      "Every weekday",
      "Weekly",
      "Monthly",
      "Yearly",
      "Custom…",
    ]);
    fireEvent.change(picker(), { target: { value: "weekdays" } });
    expect(stored()).toBe("weekdays");
    expect(box()).toBeNull();
    fireEvent.change(picker(), { target: { value: "" } });
    expect(stored()).toBe("");
  });

  it("reads a typed rule under Custom… into its stored form", () => {
    render(<Host />);
    fireEvent.change(picker(), { target: { value: "custom" } });
    fireEvent.change(box()!, { target: { value: "Every 3  Weeks" } });
    expect(stored()).toBe("every 3 weeks");
    fireEvent.blur(box()!);
    expect(box()!.value).toBe("every 3 weeks");
    expect(picker().value).toBe("custom");
    expect(note()).toBe("");
  });

  it("shows a rule the picker doesn't name in the custom box", () => {
    render(<Host initial="every 2 months" />);
    expect(picker().value).toBe("custom");
    expect(box()!.value).toBe("every 2 months");
  });

  it("refuses an unknown rule with a note, keeps the rule from before, and doesn't submit on Enter", () => {
    const submit = vi.fn();
    render(<Host initial="weekly" onSubmit={submit} />);
    fireEvent.change(picker(), { target: { value: "custom" } });
    fireEvent.change(box()!, { target: { value: "every 2 hours" } });
    fireEvent.keyDown(box()!, { key: "Enter" });
    expect(submit).not.toHaveBeenCalled();
    expect(stored()).toBe("weekly");
    expect(note()).toBe("“every 2 hours” is not a repeat rule Tickwell can read; try “every 2 weeks” or “weekdays”. Kept “weekly”.");
    expect(box()!.getAttribute("aria-invalid")).toBe("true");
    // A good rule then submits as usual.
    fireEvent.change(box()!, { target: { value: "every 2 days" } });
    fireEvent.keyDown(box()!, { key: "Enter" });
    expect(submit).toHaveBeenCalledTimes(1);
    expect(stored()).toBe("every 2 days");
    expect(note()).toBe("");
  });

  it("puts back the rule from before a half-typed text that reads meanwhile as another", () => {
    render(<Host initial="" />);
    fireEvent.change(picker(), { target: { value: "custom" } });
    fireEvent.change(box()!, { target: { value: "daily" } });
    expect(stored()).toBe("daily");
    fireEvent.change(box()!, { target: { value: "dailyy" } });
    act(() => void fireEvent.blur(box()!));
    expect(stored()).toBe("");
    expect(note()).toMatch(/Still doesn't repeat\.$/);
  });
});

describe("TimeField", () => {
  function TimeHost() {
    const [value, setValue] = useState("09:00");
    return (
      <>
        <TimeField label="Time" value={value} onChange={setValue} />
        <span data-testid="value">{value}</span>
      </>
    );
  }
  const time = () => screen.getByRole("textbox", { name: "Time" }) as HTMLInputElement;

  it("reads typed times and refuses others with a note, keeping the time from before", () => {
    render(<TimeHost />);
    fireEvent.change(time(), { target: { value: "1730" } });
    fireEvent.blur(time());
    expect(stored()).toBe("17:30");
    expect(time().value).toBe("17:30");
    fireEvent.change(time(), { target: { value: "25:00" } });
    fireEvent.blur(time());
    expect(stored()).toBe("17:30");
    expect(time().value).toBe("17:30");
    expect(document.querySelector(".time-field .date-note")!.textContent).toBe(
      "“25:00” is not a time Tickwell can read; kept 17:30.",
    );
  });
});
