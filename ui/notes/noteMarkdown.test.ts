import { createHeadlessEditor } from "@lexical/headless";
import { describe, expect, it } from "vitest";
import { $readNoteMarkdown, $writeNoteMarkdown, NOTE_NODES, escapePlainText, fenceFor, indentLevel } from "./noteMarkdown";

function roundTrip(markdown: string): string {
  const editor = createHeadlessEditor({
    namespace: "tickwell-note",
    nodes: NOTE_NODES,
    onError: (error) => {
      throw error;
    },
  });
  editor.update(() => $readNoteMarkdown(markdown), { discrete: true });
  return editor.read($writeNoteMarkdown);
}

describe("note Markdown read then written", () => {
  it.each<[string, string, string]>([
    // Headings
    ["heading level 1", "# One", "# One"],
    ["heading level 4", "#### Four", "#### Four"],
    ["heading level 6", "###### Six", "###### Six"],
    ["seven number signs are text", "####### Seven", "####### Seven"],
    // Quotes
    ["quote lines form one quote", "> first\n> second", "> first\n> second"],
    ["quote then paragraph", "> quoted\nplain", "> quoted\n\nplain"],
    // Bullets keep their marker
    ["hyphen bullets", "- a\n- b", "- a\n- b"],
    ["plus bullets", "+ a\n+ b", "+ a\n+ b"],
    ["star bullets", "* a\n* b", "* a\n* b"],
    // Numbered lists
    ["start number kept, counting up", "3. a\n7. b\n1. c", "3. a\n4. b\n5. c"],
    ["numbered list from one", "1. a\n2. b", "1. a\n2. b"],
    // Check lists
    ["check list", "- [ ] open\n- [x] done\n- [X] loud", "- [ ] open\n- [x] done\n- [x] loud"],
    ["check list marker kept", "+ [ ] plus", "+ [ ] plus"],
    ["box without marker", "[ ] bare", "- [ ] bare"],
    ["empty box", "- [] nothing inside", "- [ ] nothing inside"],
    // Nesting
    ["four spaces nest", "- a\n    - b\n        - c", "- a\n    - b\n        - c"],
    ["a tab nests", "- a\n\t- b", "- a\n    - b"],
    ["two spaces do not nest", "- a\n  - b", "- a\n- b"],
    ["bullet under a number", "1. a\n    - b\n2. c", "1. a\n    - b\n2. c"],
    ["nested numbers start", "- a\n    4. b\n    5. c", "- a\n    4. b\n    5. c"],
    // Code blocks
    ["code block with language", "```ts\nconst a = 1;\n  indented\n```", "```ts\nconst a = 1;\n  indented\n```"],
    ["code block keeps its longer fence", "````\nx\n````", "````\nx\n````"],
    ["code holding the fence gets a longer one", "```\nsee ``` and ````` here\n```", "``````\nsee ``` and ````` here\n``````"],
    ["a longer closing line closes", "```\nx\n`````", "```\nx\n```"],
    ["unclosed code runs to the end", "```\nx\ny", "```\nx\ny\n```"],
    ["marks inside code stay", "```\n**not bold** _x_\n```", "```\n**not bold** _x_\n```"],
    ["empty code block", "```\n```", "```\n\n```"],
    // Inline formats
    ["bold with stars", "a **b** c", "a **b** c"],
    ["bold with underscores", "a __b__ c", "a **b** c"],
    ["italic with a star", "a *i* c", "a *i* c"],
    ["italic with an underscore", "a _i_ c", "a *i* c"],
    ["bold italic with stars", "***both***", "***both***"],
    ["bold italic with underscores", "___both___", "***both***"],
    ["strikethrough", "~~gone~~", "~~gone~~"],
    ["highlight", "a ==marked== b", "a ==marked== b"],
    ["inline code", "run `make` now", "run `make` now"],
    ["inline code holding a backtick", "``a`b``", "`` a`b ``"],
    ["inline code between spaces", "`` ` ``", "`` ` ``"],
    // Links
    ["link", "[site](https://example.com/a?b=1)", "[site](https://example.com/a?b=1)"],
    ["link with a title", '[t](https://x.y "A \\"quoted\\" \\\\ title")', '[t](https://x.y "A \\"quoted\\" \\\\ title")'],
    ["bold link text", "[**b**](https://x.y)", "[**b**](https://x.y)"],
    // Paragraphs
    ["one paragraph per line", "one\ntwo", "one\n\ntwo"],
    ["empty lines dropped", "one\n\n\n\ntwo\n", "one\n\ntwo"],
    ["white space only lines dropped", "one\n   \ntwo", "one\n\ntwo"],
    ["CR LF lines", "one\r\ntwo", "one\n\ntwo"],
    ["empty note", "", ""],
    ["blocks one empty line apart", "# H\ntext\n- a\n- b\n> q", "# H\n\ntext\n\n- a\n- b\n\n> q"],
    // Escapes
    ["underscore inside a word", "snake_case", "snake\\_case"],
    ["escaped underscore", "snake\\_case", "snake\\_case"],
    ["escaped star", "2 \\* 3", "2 \\* 3"],
    ["backslash", "C:\\\\dir", "C:\\\\dir"],
    ["tilde", "about \\~5", "about \\~5"],
    ["markup and ampersands stay as typed", "<b>Tom & Jerry</b>", "<b>Tom & Jerry</b>"],
    ["brackets stay as typed", "[not a link] (x)", "[not a link] (x)"],
    // Rules and look-alikes
    ["three hyphens are text", "---", "---"],
    ["numbered start in a bullet stays text", "- 1\\. not a number", "- 1\\. not a number"],
  ])("%s", (_name, read, written) => {
    expect(roundTrip(read)).toBe(written);
  });

  it("writes what it reads back unchanged", () => {
    const body = "# Plan\n\n- [x] **done** item\n- [ ] open *one*\n\n1. a\n    + nested\n\n```sh\nmake test\n```\n\n> quote with `code`";
    expect(roundTrip(body)).toBe(body);
    expect(roundTrip(roundTrip(body))).toBe(body);
  });
});

describe("pieces of the writer", () => {
  it.each([
    ["", 0],
    ["   ", 0],
    ["    ", 1],
    ["\t", 1],
    ["\t    ", 2],
    ["       ", 1],
  ])("indentLevel(%j) is %i", (ws, level) => {
    expect(indentLevel(ws)).toBe(level);
  });

  it.each([
    ["plain", "```", "```"],
    ["has ``` inside", "```", "````"],
    ["has ``` and `````", "```", "``````"],
    ["has ``` only", "````", "````"],
  ])("fenceFor(%j, %j) is %j", (code, fence, expected) => {
    expect(fenceFor(code, fence)).toBe(expected);
  });

  it("escapes exactly the five mark characters", () => {
    expect(escapePlainText("a*b_c`d~e\\f[g]h<i>&#")).toBe("a\\*b\\_c\\`d\\~e\\\\f[g]h<i>&#");
  });
});
