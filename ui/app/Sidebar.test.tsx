// @vitest-environment jsdom
// The project links take their counts and active mark from a store rather
// than from props, so each must still show the newest ones.
import { act, cleanup, fireEvent, render, screen } from "@testing-library/react";
import { afterEach, describe, expect, it, vi } from "vitest";
import type { Project } from "../model/types";
import { firstProjectLinks, Sidebar } from "./Sidebar";

const project = (id: string, name: string): Project => ({ id, name, description: "", notes: "", color: "#4f7cff", createdAt: "2026-12-01T09:00:00.000Z" });
const PROJECTS = [project("p1", "Home"), project("p2", "Work"), project("p3", "Trips")];

// Stable handlers, as the root passes them: only the store can redraw a link.
const ignore = () => {};

function sidebar(overrides: Partial<Parameters<typeof Sidebar>[0]> = {}) {
  return (
    <Sidebar
      projects={PROJECTS}
      scope="all"
      statusFilter="all"
      openAll={5}
      openByProject={new Map([["p1", 2], ["p2", 3]])}
      completedHere={0}
      dataDot={false}
      inboxTrouble={false}
      onNavigate={ignore}
      onCreateProject={ignore}
      onOpenData={ignore}
      onOpenInfo={ignore}
      {...overrides}
    />
  );
}

const link = (name: string) => screen.getByRole("button", { name: new RegExp(`^${name}`) });
const countOf = (name: string) => link(name).querySelector(".count")?.textContent ?? null;

describe("project links", () => {
  afterEach(cleanup);

  it("show each new count, hide a count that reaches zero and show one that appears", () => {
    const view = render(sidebar());
    expect([countOf("Home"), countOf("Work"), countOf("Trips")]).toEqual(["2", "3", null]);
    view.rerender(sidebar({ openByProject: new Map([["p1", 1], ["p3", 4]]) }));
    expect([countOf("Home"), countOf("Work"), countOf("Trips")]).toEqual(["1", null, "4"]);
  });

  it("mark the project in scope, and move the mark when the scope changes", () => {
    const view = render(sidebar({ scope: "p2" }));
    expect(link("Work").getAttribute("aria-current")).toBe("page");
    expect(link("Work").className).toBe("project active");
    view.rerender(sidebar({ scope: "p3" }));
    expect(link("Work").getAttribute("aria-current")).toBeNull();
    expect(link("Work").className).toBe("project");
    expect(link("Trips").getAttribute("aria-current")).toBe("page");
    view.rerender(sidebar({ scope: "all" }));
    expect(screen.queryAllByRole("button", { current: "page" }).map((b) => b.textContent)).toEqual(["All tasks5"]);
  });

  it("draw a project added later with its count, and navigate to it", () => {
    const onNavigate = vi.fn();
    const view = render(sidebar({ onNavigate }));
    const more = [...PROJECTS, project("p4", "Garden")];
    view.rerender(sidebar({ projects: more, openByProject: new Map([["p4", 7]]), onNavigate }));
    expect(countOf("Garden")).toBe("7");
    expect(countOf("Home")).toBeNull();
    fireEvent.click(link("Garden"));
    expect(onNavigate).toHaveBeenCalledWith("p4", "all");
  });
});

describe("a long list of projects", () => {
  afterEach(() => {
    cleanup();
    vi.useRealTimers();
  });

  it("draws first the links a window can show, and every link a frame later", async () => {
    vi.useFakeTimers();
    const many = Array.from({ length: 90 }, (_, i) => project(`p${i}`, `Project ${i}`));
    const first = firstProjectLinks(window.innerHeight);
    render(sidebar({ projects: many, openByProject: new Map([["p0", 1], ["p89", 4]]) }));
    const drawn = () => document.querySelectorAll(".projects .project").length;
    expect(drawn()).toBe(first);
    expect(countOf("Project 0")).toBe("1");
    await act(async () => {
      await vi.runAllTimersAsync();
    });
    expect(drawn()).toBe(90);
    expect(countOf("Project 89")).toBe("4");
  });

  it("draws a list that fits at once", () => {
    const few = Array.from({ length: firstProjectLinks(window.innerHeight) }, (_, i) => project(`p${i}`, `Project ${i}`));
    render(sidebar({ projects: few }));
    expect(document.querySelectorAll(".projects .project").length).toBe(few.length);
  });

  it.each([
    [400, 11],
    [780, 20],
    [1440, 36],
  ])("fills a window %i px high with %i links", (height, links) => {
    expect(firstProjectLinks(height)).toBe(links);
  });
});
