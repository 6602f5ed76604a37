// @vitest-environment jsdom
// The project actions menu by keyboard: focus on its first entry when it
// opens, arrows wrap, Home/End jump, Escape hands the focus back to its button.
import { cleanup, fireEvent, render, screen } from "@testing-library/react";
import { afterEach, describe, expect, it, vi } from "vitest";
import type { Project } from "../model/types";
import { Heading } from "./Heading";

const HOME: Project = { id: "p", name: "Home", description: "", notes: "", color: "#ff6b4a", createdAt: "2025-01-01T00:00:00.000Z" };

describe("the project actions menu", () => {
  afterEach(cleanup);

  it("moves with the arrows, Home and End, and gives the focus back on Escape", () => {
    const actions = { onToggleMenu: vi.fn(), onEditProject: vi.fn(), onDuplicateProject: vi.fn(), onDeleteProject: vi.fn() };
    render(<Heading project={HOME} menuOpen {...actions} />);
    const entry = (name: string) => screen.getByRole("menuitem", { name });
    const menu = screen.getByRole("menu", { name: "Project actions" });
    const press = (key: string) => fireEvent.keyDown(document.activeElement as Element, { key });

    expect(document.activeElement).toBe(entry("Edit project"));
    press("ArrowDown");
    expect(document.activeElement).toBe(entry("Duplicate project"));
    press("End");
    expect(document.activeElement).toBe(entry("Delete project"));
    press("ArrowDown");
    expect(document.activeElement).toBe(entry("Edit project"));
    press("ArrowUp");
    expect(document.activeElement).toBe(entry("Delete project"));
    press("Home");
    expect(document.activeElement).toBe(entry("Edit project"));
    expect(menu.contains(document.activeElement)).toBe(true);
    press("Escape");
    expect(document.activeElement).toBe(screen.getByRole("button", { name: "Project actions" }));
  });
});
