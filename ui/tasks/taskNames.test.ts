import { describe, expect, it } from "vitest";
import type { Task } from "../model/types";
import { checkLabel } from "./taskNames";

const base: Task = {
  id: "t1",
  projectId: "p1",
  title: "Getting started",
  note: "",
  dueDate: "",
  priority: "medium",
  completed: false,
  createdAt: "2026-12-01T09:00:00.000Z",
};

describe("task names for screen readers", () => {
  it("names the check button by what pressing it does", () => {
    expect(checkLabel(base)).toBe("Complete “Getting started”");
    expect(checkLabel({ ...base, completed: true })).toBe("Reopen “Getting started”");
  });
});
