// The page's folders and the one rule of their imports (ui/README.md): the
// root (app/) assembles the features; a feature uses kit/, model/, the bridge
// and its own files; kit/ and model/ know no feature. This reads the imports
// of every ui/**/*.ts(x) with the TypeScript parser, so an import spread over
// several lines, a type-only import and a dynamic import all count.
import { readdirSync, readFileSync } from "node:fs";
import { posix } from "node:path";
import { fileURLToPath } from "node:url";
import ts from "typescript";
import { describe, expect, it } from "vitest";

const UI = fileURLToPath(new URL(".", import.meta.url));

const FEATURES = new Set(["tasks", "projects", "notes", "settings", "updates", "info"]);
const SHARED = new Set(["kit", "model"]);
/** Stylesheets: leaves any file may import. */
const STYLES = "styles";

/** Marks an import by which one feature hosts another, on the line above the import or at its end. */
const HOSTS = /^\/\/\s*hosts:\s*\S/;

/** "entry" for main.tsx, "base" for the other files directly in ui/ (the bridge), else the top folder. */
function roomOf(path: string): string {
  if (path.replace(/\.tsx?$/, "") === "main") return "entry";
  const slash = path.indexOf("/");
  return slash < 0 ? "base" : path.slice(0, slash);
}

function isRoom(room: string): boolean {
  return room === "entry" || room === "base" || room === "app" || room === STYLES || SHARED.has(room) || FEATURES.has(room);
}

/** Why `from` may not import `to` (both relative to ui/), or null when it may. */
function arrowFault(from: string, to: string, hosted: boolean): string | null {
  const a = roomOf(from);
  const b = roomOf(to);
  if (!isRoom(a)) return `${a}/ is not a room of the page`;
  if (!isRoom(b)) return `${b}/ is not a room of the page`;
  if (a === b || a === "entry") return null;
  if (b === "entry") return "nothing imports the entry point";
  if (b === "app") return "only the entry point imports the root (app/)";
  if (a === "app") return null;
  if (a === "model") return "model/ imports only model/";
  if (b === STYLES) return null;
  if (a === "base") return "the bridge imports nothing from the rooms";
  if (SHARED.has(b) || b === "base") return null;
  if (a === "kit") return "kit/ knows no feature";
  return hosted ? null : 'a feature imports another only where it hosts it, marked "// hosts: …" at the import';
}

interface ImportLine {
  specifier: string;
  line: number;
  hosted: boolean;
}

/** The statement that holds `node`: where a comment "at the import" sits. */
function statementOf(node: ts.Node): ts.Node {
  let at = node;
  while (at.parent && !ts.isSourceFile(at.parent) && !ts.isBlock(at.parent) && !ts.isCaseClause(at.parent)) at = at.parent;
  return at;
}

function isHosted(source: ts.SourceFile, statement: ts.Node): boolean {
  const text = source.text;
  const lineOf = (pos: number) => source.getLineAndCharacterOfPosition(pos).line;
  const above = (ts.getLeadingCommentRanges(text, statement.getFullStart()) ?? []).at(-1);
  const marks: ts.CommentRange[] = [];
  if (above && lineOf(above.end) === lineOf(statement.getStart(source)) - 1) marks.push(above);
  const after = (ts.getTrailingCommentRanges(text, statement.getEnd()) ?? [])[0];
  if (after) marks.push(after);
  return marks.some((c) => HOSTS.test(text.slice(c.pos, c.end)));
}

/** Static imports and re-exports, dynamic imports and module mocks of one file, in order. */
function importsOf(fileName: string, text: string): ImportLine[] {
  const kind = fileName.endsWith(".tsx") ? ts.ScriptKind.TSX : ts.ScriptKind.TS;
  const source = ts.createSourceFile(fileName, text, ts.ScriptTarget.Latest, true, kind);
  const found: ImportLine[] = [];
  const add = (specifier: ts.Node | undefined, holder: ts.Node) => {
    if (!specifier || !ts.isStringLiteralLike(specifier)) return;
    const line = source.getLineAndCharacterOfPosition(specifier.getStart(source)).line + 1;
    found.push({ specifier: specifier.text, line, hosted: isHosted(source, statementOf(holder)) });
  };
  const isMock = (call: ts.CallExpression) =>
    ts.isPropertyAccessExpression(call.expression) &&
    call.expression.expression.getText(source) === "vi" &&
    ["mock", "doMock"].includes(call.expression.name.text);
  const visit = (node: ts.Node) => {
    if (ts.isImportDeclaration(node) || ts.isExportDeclaration(node)) add(node.moduleSpecifier, node);
    else if (ts.isCallExpression(node) && (node.expression.kind === ts.SyntaxKind.ImportKeyword || isMock(node)))
      add(node.arguments[0], node);
    ts.forEachChild(node, visit);
  };
  visit(source);
  return found;
}

interface Arrow extends ImportLine {
  file: string;
  /** The imported path relative to ui/, without the extension it was written without. */
  target: string;
}

/** The imports among `files` (paths relative to ui/ and their text) that stay inside the page. */
function arrowsIn(files: ReadonlyMap<string, string>): Arrow[] {
  const arrows: Arrow[] = [];
  for (const [file, text] of files) {
    for (const found of importsOf(file, text)) {
      if (!found.specifier.startsWith(".")) continue; // packages
      const target = posix.normalize(posix.join(posix.dirname(file), found.specifier));
      if (!target.startsWith("../")) arrows.push({ ...found, file, target });
    }
  }
  return arrows;
}

/** Every forbidden arrow, as "file:line specifier: why". */
function faultsOf(arrows: readonly Arrow[]): string[] {
  return arrows.flatMap(({ file, line, specifier, target, hosted }) => {
    const fault = arrowFault(file, target, hosted);
    return fault ? [`${file}:${line} ${specifier}: ${fault}`] : [];
  });
}

function pageSources(): Map<string, string> {
  const files = new Map<string, string>();
  for (const entry of readdirSync(UI, { recursive: true, encoding: "utf8" })) {
    const path = entry.split(/[\\/]/).join("/");
    if (/\.tsx?$/.test(path) && !path.endsWith(".d.ts")) files.set(path, readFileSync(UI + entry, "utf8"));
  }
  return files;
}

describe("the page's rooms", () => {
  // Parsing the whole page takes a few seconds on a busy machine.
  it("no import crosses the rooms against the rule, and the root assembles every feature", { timeout: 60_000 }, () => {
    const arrows = arrowsIn(pageSources());
    expect(faultsOf(arrows)).toEqual([]);
    const reached = new Set(arrows.filter((a) => roomOf(a.file) === "app").map((a) => roomOf(a.target)));
    expect([...FEATURES].filter((feature) => !reached.has(feature))).toEqual([]);
  });

  it.each<[string, string, boolean, string | null]>([
    ["app/App.tsx", "info/InfoPage", false, null],
    ["main.tsx", "app/App", false, null],
    ["tasks/TaskPanel.tsx", "tasks/taskList", false, null],
    ["notes/noteRules.ts", "model/values", false, null],
    ["settings/theme.ts", "kit/storage", false, null],
    ["updates/host.ts", "bridge", false, null],
    ["notes/ProjectNotes.tsx", "styles/notes.css", false, null],
    ["kit/useToday.ts", "model/values", false, null],
    ["kit/Dialog.tsx", "kit/icons", false, null],
    ["settings/SettingsPanel.tsx", "updates/UpdatesSection", true, null],
    ["settings/SettingsPanel.tsx", "updates/UpdatesSection", false, "hosts it"],
    ["kit/Dialog.tsx", "tasks/taskList", false, "kit/ knows no feature"],
    ["kit/Dialog.tsx", "tasks/taskList", true, "kit/ knows no feature"],
    ["model/types.ts", "kit/storage", false, "model/ imports only model/"],
    ["model/values.ts", "bridge", false, "model/ imports only model/"],
    ["tasks/taskList.ts", "app/preferences", false, "only the entry point imports the root"],
    ["notes/noteRules.ts", "app/seed", true, "only the entry point imports the root"],
    ["kit/frames.ts", "app/useWorkspace", false, "only the entry point imports the root"],
    ["app/App.tsx", "main", false, "nothing imports the entry point"],
    ["bridge.ts", "kit/storage", false, "the bridge imports nothing"],
    ["workspace/App.tsx", "kit/Dialog", false, "workspace/ is not a room"],
    ["tasks/Composer.tsx", "shared/icons", false, "shared/ is not a room"],
  ])("%s → %s (hosted: %s)", (from, to, hosted, fault) => {
    const found = arrowFault(from, to, hosted);
    if (fault === null) expect(found).toBeNull();
    else expect(found).toContain(fault);
  });

  it("reads every kind of import with its line, and a hosting mark only at the import", () => {
    const text = [
      "// A header that talks about import x from './nowhere' in passing.",
      'import { a,',
      "  b,",
      '} from "./multi";',
      'import type { T } from "../model/types";',
      'import "../styles/app.css";',
      'export { c } from "./again";',
      "// hosts: the panel draws this section",
      'import { S } from "../updates/UpdatesSection";',
      'import { N } from "../notes/blocks"; // hosts: notes drawn inline',
      "// hosts: a mark with a blank line before the import",
      "",
      'import { P } from "../projects/projectOps";',
      'const lazy = () => import("./Lazy");',
      'vi.mock("./Mocked", () => ({}));',
    ].join("\n");
    expect(importsOf("settings/Fixture.ts", text)).toEqual([
      { specifier: "./multi", line: 4, hosted: false },
      { specifier: "../model/types", line: 5, hosted: false },
      { specifier: "../styles/app.css", line: 6, hosted: false },
      { specifier: "./again", line: 7, hosted: false },
      { specifier: "../updates/UpdatesSection", line: 9, hosted: true },
      { specifier: "../notes/blocks", line: 10, hosted: true },
      { specifier: "../projects/projectOps", line: 13, hosted: false },
      { specifier: "./Lazy", line: 14, hosted: false },
      { specifier: "./Mocked", line: 15, hosted: false },
    ]);
  });

  it("names each forbidden arrow of a small tree with its file and line", () => {
    const tree = new Map([
      ["kit/Frame.tsx", 'import { X } from "./icons";\nimport { rows } from "../tasks/taskList";\n'],
      ["tasks/Panel.tsx", 'import { Frame } from "../kit/Frame";\nconst form = () => import("../projects/Form");\n'],
      ["projects/Form.tsx", '// hosts: the form shows the composer\nimport { Composer } from "../tasks/Composer";\n'],
      ["app/App.tsx", 'import { Panel } from "../tasks/Panel";\nimport { Form } from "../projects/Form";\n'],
      ["notes/Note.tsx", 'import { sortTasks } from "../app/../tasks/taskList";\nimport { seed } from "../app/seed";\n'],
    ]);
    expect(faultsOf(arrowsIn(tree))).toEqual([
      "kit/Frame.tsx:2 ../tasks/taskList: kit/ knows no feature",
      'tasks/Panel.tsx:2 ../projects/Form: a feature imports another only where it hosts it, marked "// hosts: …" at the import',
      'notes/Note.tsx:1 ../app/../tasks/taskList: a feature imports another only where it hosts it, marked "// hosts: …" at the import',
      "notes/Note.tsx:2 ../app/seed: only the entry point imports the root (app/)",
    ]);
  });
});
