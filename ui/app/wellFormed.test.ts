import { describe, expect, it } from "vitest";
import { submitComposer, saveEditorDraft, EMPTY_COMPOSER_DRAFT } from "../tasks/composerRules";
import { applyInboxEntries } from "./inboxRequests";
import { createProject, editProject } from "../projects/projectOps";
import type { AppData, InboxEntry, Project, Task } from "../model/types";
import {
  isWellFormedText,
  replaceLoneSurrogates,
  wellFormed,
  wellFormedRecord,
  wellFormedWorkspace,
} from "../model/wellFormed";

const HIGH = "\uD800";
const LOW = "\uDC00";
const PAIR = "\uD83D\uDE00"; // one emoji
const R = "\uFFFD";

describe("lone surrogates become U+FFFD", () => {
  it.each([
    ["plain text", "Buy milk", "Buy milk"],
    ["empty", "", ""],
    ["a whole pair", `ok ${PAIR}`, `ok ${PAIR}`],
    ["a high half at the end (a paste cut short)", `Call ${HIGH}`, `Call ${R}`],
    ["a high half before a letter", `a${HIGH}b`, `a${R}b`],
    ["a low half at the start", `${LOW}tail`, `${R}tail`],
    ["halves in the wrong order", `${LOW}${HIGH}`, `${R}${R}`],
    ["two highs, the second paired", `${HIGH}${PAIR}`, `${R}${PAIR}`],
    ["a pair, then a lone low", `${PAIR}${LOW}`, `${PAIR}${R}`],
  ])("%s", (_name, text, expected) => {
    expect(wellFormed(text)).toBe(expected);
    // The fallback for engines without toWellFormed gives the same text.
    expect(replaceLoneSurrogates(text)).toBe(expected);
    expect(isWellFormedText(expected)).toBe(true);
    expect(isWellFormedText(text)).toBe(text === expected);
  });
});

const stamp = "2026-01-01T00:00:00.000Z";
const project: Project = { id: "p1", name: "Home", description: "", notes: "", color: "#ff6b4a", createdAt: stamp };
const task: Task = {
  id: "t1",
  projectId: "p1",
  title: "Water plants",
  note: "",
  dueDate: "",
  priority: "low",
  completed: false,
  createdAt: stamp,
  completedAt: null,
  remindAt: null,
  repeat: null,
};
const data: AppData = { projects: [project], tasks: [task], notes: [] };

describe("records and workspaces", () => {
  it("a clean record or workspace comes back as the very same value", () => {
    expect(wellFormedRecord(task)).toBe(task);
    expect(wellFormedWorkspace(data)).toBe(data);
  });

  it("only the records with a lone surrogate are copied, and the input is left alone", () => {
    const broken = { ...task, id: "t2", title: `Call ${HIGH}`, note: `${LOW}` };
    const input: AppData = { projects: [project], tasks: [task, broken], notes: [] };
    const out = wellFormedWorkspace(input);
    expect(out.projects).toBe(input.projects);
    expect(out.tasks[0]).toBe(task);
    expect(out.tasks[1]).toEqual({ ...broken, title: `Call ${R}`, note: R });
    expect(input.tasks[1].title).toBe(`Call ${HIGH}`);
  });

  it("leaves what isn't a record alone: an old workspace in local storage may hold anything", () => {
    const odd = { projects: [null, 3, ["x"]], tasks: [{ title: HIGH, extra: 1 }] } as unknown as AppData;
    const out = wellFormedWorkspace(odd);
    expect(out.projects).toBe(odd.projects);
    expect(out.tasks).toEqual([{ title: R, extra: 1, remindAt: null, repeat: null }]);
  });

  it("gives every task its reminder and repeat keys: absent or of a wrong type is null, text is kept", () => {
    const { remindAt: _r, repeat: _p, ...older } = task;
    const cases: Array<[string, object, Pick<Task, "remindAt" | "repeat">]> = [
      ["an older task without the keys", older, { remindAt: null, repeat: null }],
      ["both null", task, { remindAt: null, repeat: null }],
      ["both set", { ...task, remindAt: "2026-12-24T09:00", repeat: "weekly" }, { remindAt: "2026-12-24T09:00", repeat: "weekly" }],
      ["a rule the page doesn't know stays as stored", { ...task, repeat: "every full moon" }, { remindAt: null, repeat: "every full moon" }],
      ["wrong types", { ...task, remindAt: 1766566800, repeat: true }, { remindAt: null, repeat: null }],
    ];
    for (const [name, record, expected] of cases) {
      const out = wellFormedWorkspace({ ...data, tasks: [record as Task] }).tasks[0];
      expect(out, name).toEqual({ ...record, ...expected });
      expect(Object.keys(out), name).toEqual(expect.arrayContaining(["remindAt", "repeat"]));
    }
    const complete = { ...data, tasks: [{ ...task, repeat: "daily" }] };
    expect(wellFormedWorkspace(complete)).toBe(complete);
  });
});

describe("every place text enters the workspace", () => {
  const now = new Date(stamp);
  const makeId = (kind: string) => `${kind}-new`;
  const entry = (fields: Partial<InboxEntry>): InboxEntry => ({
    id: "",
    action: "",
    project: null,
    title: null,
    note: null,
    dueDate: null,
    priority: null,
    source: "a.json",
    ...fields,
  });
  const texts = (record: object) => Object.values(record).filter((v): v is string => typeof v === "string");

  const cases: [string, () => object][] = [
    [
      "the composer",
      () => {
        const draft = { ...EMPTY_COMPOSER_DRAFT, title: `Call ${HIGH}`, note: `${LOW} later` };
        const outcome = submitComposer(data, "p1", draft, now, makeId);
        if (outcome.kind !== "added") throw new Error(outcome.kind);
        return outcome.task;
      },
    ],
    [
      "the task editor",
      () => {
        const outcome = saveEditorDraft(data, { ...task, title: `Fix ${HIGH}`, note: LOW });
        if (outcome.kind !== "saved") throw new Error(outcome.kind);
        return outcome.data.tasks[0];
      },
    ],
    [
      "the project dialog, creating",
      () => createProject(data, { name: `New ${HIGH}`, description: LOW, color: "#7c6df2" }, null, now, makeId)!.project,
    ],
    [
      "the project dialog, editing",
      () => editProject(data, "p1", { name: `Home ${LOW}`, description: HIGH, color: "#7c6df2" })!.projects[0],
    ],
    [
      "an inbox create",
      () => applyInboxEntries(data, [entry({ title: `From a script ${HIGH}`, note: LOW })], now, makeId).data.tasks[0],
    ],
    [
      "an inbox update",
      () =>
        applyInboxEntries(data, [entry({ action: "update", id: "t1", title: `Renamed ${HIGH}` })], now, makeId).data.tasks[0],
    ],
  ];

  it.each(cases)("%s keeps U+FFFD in place of the lone half", (_name, enter) => {
    const record = enter();
    const all = texts(record);
    expect(all.every(isWellFormedText)).toBe(true);
    expect(all.some((text) => text.includes(R))).toBe(true);
  });
});
