import { isValidElement, type ReactElement, type ReactNode } from "react";
import { renderToStaticMarkup } from "react-dom/server";
import { describe, expect, it, vi } from "vitest";
import { renderBlocks } from "./blocks";
import { renderInline, tokenizeInline, type Run } from "./inline";
import { summaryLine } from "./summary";

const ignoreLinks = () => {};

function html(body: string): string {
  return renderToStaticMarkup(<>{renderBlocks(body, ignoreLinks)}</>);
}

function run(text: string, style: Partial<Omit<Run, "text">> = {}): Run {
  return { text, code: false, bold: false, italic: false, strikethrough: false, link: null, ...style };
}

/** Every element in a rendered tree, fragments looked through. */
function elements(node: ReactNode): ReactElement<Record<string, unknown>>[] {
  if (Array.isArray(node)) return node.flatMap(elements);
  if (!isValidElement<Record<string, unknown>>(node)) return [];
  const inner = elements(node.props.children as ReactNode);
  return typeof node.type === "string" ? [node, ...inner] : inner;
}

describe("tokenizeInline", () => {
  it.each<[string, Run[]]>([
    ["plain words", [run("plain words")]],
    ["", []],
    ["a \\* b", [run("a "), run("*"), run(" b")]],
    ["\\a stays", [run("\\a stays")]],
    ["`**not bold**`", [run("**not bold**", { code: true })]],
    ["***both***", [run("both", { bold: true, italic: true })]],
    ["**b** and *i*", [run("b", { bold: true }), run(" and "), run("i", { italic: true })]],
    ["~~gone~~", [run("gone", { strikethrough: true })]],
    ["a ~single~ tilde", [run("a ~single~ tilde")]],
    ["*unpaired", [run("*unpaired")]],
    // Bold needs no asterisk inside, so the scan finds italic one place later.
    ["***a**", [run("*"), run("a", { bold: true })]],
    ["**a*b**", [run("*"), run("a", { italic: true }), run("b**")]],
    ["_not emphasis_", [run("_not emphasis_")]],
    ["[site](https://example.com/a?b=1)", [run("site", { link: "https://example.com/a?b=1" })]],
    ["[mail](MAILTO:me@example.com)", [run("mail", { link: "MAILTO:me@example.com" })]],
    ["[**bold** label](http://x.y)", [run("**bold** label", { link: "http://x.y" })]],
    // Not a web or mail target: the whole form stays as written, inside unread.
    ["[**doc**](./notes/a.md)", [run("[**doc**](./notes/a.md)")]],
    ["[a b](http://x y)", [run("[a b](http://x y)")]],
    ["`a` then `b`", [run("a", { code: true }), run(" then "), run("b", { code: true })]],
  ])("%j", (line, runs) => {
    expect(tokenizeInline(line)).toEqual(runs);
  });
});

// The forms written as one regular expression: at one place the first
// alternative that matches wins, and matching resumes after it. Simple to
// read, but quadratic on long lines, so the page uses its own scanner; the two
// must agree on every line.
const REFERENCE_FORMS =
  /\\([\\`*_~[\]()#+\-.!>])|`([^`]+)`|\*\*\*([^*]+)\*\*\*|\*\*([^*]+)\*\*|\*([^*]+)\*|~~([^~]+)~~|\[([^\]]+)\]\(([^)\s]+)\)/g;

function referenceTokenize(line: string): Run[] {
  const runs: Run[] = [];
  let last = 0;
  for (const m of line.matchAll(REFERENCE_FORMS)) {
    if (m.index > last) runs.push(run(line.slice(last, m.index)));
    last = m.index + m[0].length;
    if (m[1] !== undefined) runs.push(run(m[1]));
    else if (m[2] !== undefined) runs.push(run(m[2], { code: true }));
    else if (m[3] !== undefined) runs.push(run(m[3], { bold: true, italic: true }));
    else if (m[4] !== undefined) runs.push(run(m[4], { bold: true }));
    else if (m[5] !== undefined) runs.push(run(m[5], { italic: true }));
    else if (m[6] !== undefined) runs.push(run(m[6], { strikethrough: true }));
    else if (/^(https?|mailto):/i.test(m[8])) runs.push(run(m[7], { link: m[8] }));
    else runs.push(run(m[0]));
  }
  if (last < line.length) runs.push(run(line.slice(last)));
  return runs;
}

describe("tokenizeInline agrees with the forms written as one expression", () => {
  const pieces = [
    ..."*`~[]()\\ \t\u00a0ab_#",
    ...["**", "***", "~~", "](", "[l](", "](http://x)", "](MAILTO:m)", "](javascript:y)", "](./p)", "http://x"],
  ];
  // A fixed-seed generator, so a failing line can be reproduced.
  let seed = 7;
  const random = () => {
    seed = (seed * 1103515245 + 12345) % 2147483648;
    return seed / 2147483648;
  };
  const lines = Array.from({ length: 3000 }, () =>
    Array.from({ length: 1 + Math.floor(random() * 14) }, () => pieces[Math.floor(random() * pieces.length)]).join(""),
  );

  it("on 3,000 lines made of delimiters, targets and text", () => {
    const differing = lines.filter((line) => JSON.stringify(tokenizeInline(line)) !== JSON.stringify(referenceTokenize(line)));
    expect(differing).toEqual([]);
  });
});

describe("renderBlocks", () => {
  it.each([
    ["", ""],
    ["Hello", "<p>Hello</p>"],
    ["line one\nline two", "<p>line one</p><p>line two</p>"],
    ["one\r\n\r\ntwo\r\n", "<p>one</p><p>two</p>"],
    ["* item", "<ul><li>item</li></ul>"],
    ["*word* here", "<p><em>word</em> here</p>"],
    [
      "- [x] done\n- plain\n3. numbered",
      '<ul class="md-checklist"><li class="md-done"><span class="md-box">✓</span>done</li><li>plain</li></ul><ol><li>numbered</li></ol>',
    ],
    ["* [ ] todo\n- [X]  Loud", '<ul class="md-checklist"><li><span class="md-box"></span>todo</li><li class="md-done"><span class="md-box">✓</span>Loud</li></ul>'],
    // The box needs white space after it, and the line is trimmed.
    ["- [ ]   ", "<ul><li>[ ]</li></ul>"],
    ["#### four\n#tag", "<p>#### four</p><p>#tag</p>"],
    ["# One\n## Two *em*\n### Three", "<h3>One</h3><h4>Two <em>em</em></h4><h5>Three</h5>"],
    ["---\n-----\n- - -\n--", "<hr/><hr/><ul><li>- -</li></ul><p>--</p>"],
    ["> quoted\n>  two\n>", "<blockquote>quoted</blockquote><blockquote> two</blockquote><blockquote></blockquote>"],
    ["7. a\n2) b\n10. c", "<ol><li>a</li><li>b</li><li>c</li></ol>"],
    ["1. a\n- b\n2. c", "<ol><li>a</li></ol><ul><li>b</li></ul><ol><li>c</li></ol>"],
    ["- a\n\n- b", "<ul><li>a</li></ul><ul><li>b</li></ul>"],
    ["  - nested\n      - deeper\n  text", "<ul><li>nested</li><li>deeper</li></ul><p>text</p>"],
    ["1.no space\n-dash", "<p>1.no space</p><p>-dash</p>"],
    ["**bold** \\*not\\* `co*de` ~~x~~", "<p><strong>bold</strong> *not* <code>co*de</code> <del>x</del></p>"],
    ["***both***", "<p><strong><em>both</em></strong></p>"],
    [
      "[site **now**](https://example.com)",
      '<p><a href="https://example.com" target="_blank" rel="noopener noreferrer">site <strong>now</strong></a></p>',
    ],
    ["[doc](./notes/a.md)", "<p>[doc](./notes/a.md)</p>"],
    ["a * lone star", "<p>a * lone star</p>"],
    ["- item\rstill\n# head\u2028more", "<ul><li>item\rstill</li></ul><h3>head\u2028more</h3>"],
  ])("%j", (body, expected) => {
    expect(html(body)).toBe(expected);
  });

  // Fenced code blocks, as the note editor writes them.
  it.each([
    ["```\nrows = 4\n```", "<pre><code>rows = 4</code></pre>"],
    // Written as typed: indentation, Markdown marks and markup stay text.
    ["```ts\n  **a** <b>x</b>\n# not a heading\n- nor a list\n```", "<pre><code>  **a** &lt;b&gt;x&lt;/b&gt;\n# not a heading\n- nor a list</code></pre>"],
    // A shorter fence inside a longer one is code; only as long a fence or longer closes.
    ["````\n```\ninner\n````\nafter", "<pre><code>```\ninner</code></pre><p>after</p>"],
    // An unclosed fence runs to the end of the note; an empty block is still a block.
    ["- item\n```\nlast", "<ul><li>item</li></ul><pre><code>last</code></pre>"],
    ["```\n```", "<pre><code></code></pre>"],
    ["```\r\na\r\n\r\nb\r\n```", "<pre><code>a\n\nb</code></pre>"],
    // Not fences: two backticks, a word after a space, backticks inside a line.
    ["``\nx", "<p>``</p><p>x</p>"],
    ["``` two words", "<p>``` two words</p>"],
    ["a ```b``` c", "<p>a ``<code>b</code>`` c</p>"],
  ])("code: %j", (body, expected) => {
    expect(html(body)).toBe(expected);
  });

  it("gives every block and item its own key", () => {
    const blocks = renderBlocks("# a\n- b\n- c\np", ignoreLinks);
    expect(blocks.map((b) => b.key)).toEqual(["0", "1", "2"]);
  });
});

describe("hostile bodies come out as text", () => {
  it.each([
    ["<script>alert(1)</script>", "<p>&lt;script&gt;alert(1)&lt;/script&gt;</p>"],
    ["<img src=x onerror=alert(1)>", "<p>&lt;img src=x onerror=alert(1)&gt;</p>"],
    ["# <h1>big</h1>", "<h3>&lt;h1&gt;big&lt;/h1&gt;</h3>"],
    ["> <iframe src=javascript:alert(1)>", "<blockquote>&lt;iframe src=javascript:alert(1)&gt;</blockquote>"],
    ["- [x] </li><li>\"'&amp;", '<ul class="md-checklist"><li class="md-done"><span class="md-box">✓</span>&lt;/li&gt;&lt;li&gt;&quot;&#x27;&amp;amp;</li></ul>'],
    ["`<b>code</b>`", "<p><code>&lt;b&gt;code&lt;/b&gt;</code></p>"],
    ["[click](javascript:alert(1))", "<p>[click](javascript:alert(1))</p>"],
    ["[click](JavaScript:alert`1`)", "<p>[click](JavaScript:alert`1`)</p>"],
    ["[x](data:text/html;base64,PHNjcmlwdD4=)", "<p>[x](data:text/html;base64,PHNjcmlwdD4=)</p>"],
    ["[x](vbscript:msgbox)", "<p>[x](vbscript:msgbox)</p>"],
    ["[x](java\tscript:alert(1))", "<p>[x](java\tscript:alert(1))</p>"],
    ["[x](//evil.example/)", "<p>[x](//evil.example/)</p>"],
    // A quote in the target can't leave the attribute.
    [
      '[x](https://a.example/"onmouseover="alert(1))',
      '<p><a href="https://a.example/&quot;onmouseover=&quot;alert(1" target="_blank" rel="noopener noreferrer">x</a>)</p>',
    ],
    ["[<b>x</b>](https://a.example)", '<p><a href="https://a.example" target="_blank" rel="noopener noreferrer">&lt;b&gt;x&lt;/b&gt;</a></p>'],
    ["[ok](https://a.example) [no](file:///etc/passwd)", '<p><a href="https://a.example" target="_blank" rel="noopener noreferrer">ok</a> [no](file:///etc/passwd)</p>'],
  ])("%j", (body, expected) => {
    expect(html(body)).toBe(expected);
    // Only the renderer's own elements, and links only to web and mail addresses.
    for (const el of elements(renderBlocks(body, ignoreLinks))) {
      expect(["p", "h3", "blockquote", "ul", "li", "span", "code", "strong", "a"]).toContain(el.type);
      // No element carries anything but its children and a class name, links aside.
      const allowed = el.type === "a" ? ["children", "href", "onClick", "rel", "target"] : ["children", "className"];
      for (const prop of Object.keys(el.props)) expect(allowed).toContain(prop);
      if (el.type === "a") {
        expect(el.props.href).toMatch(/^(https?|mailto):/i);
        expect(Object.keys(el.props).sort()).toEqual(["children", "href", "onClick", "rel", "target"]);
      }
    }
  });
});

describe("following a link", () => {
  it("hands the target to the opener and keeps the page where it is", () => {
    const open = vi.fn();
    const [link] = elements(renderInline("see [the docs](https://example.com/docs)", open)).filter((el) => el.type === "a");
    const event = { preventDefault: vi.fn() };
    (link.props.onClick as (e: typeof event) => void)(event);
    expect(event.preventDefault).toHaveBeenCalledOnce();
    expect(open).toHaveBeenCalledExactlyOnceWith("https://example.com/docs");
  });
});

describe("summaryLine", () => {
  const fifty = "abcdefghij".repeat(5);
  it.each<[string, number | undefined, string]>([
    ["## A *quiet* start\nmore", undefined, "A quiet start"],
    [fifty, 40, `${fifty.slice(0, 40)}…`],
    ["x".repeat(90), undefined, "x".repeat(90)],
    ["y".repeat(91), undefined, `${"y".repeat(90)}…`],
    ["😀".repeat(5), 3, "😀😀😀…"],
    ["", undefined, ""],
    ["\n  \n\t", undefined, ""],
    ["***\n``\n\r\n  Third  \r\n", undefined, "Third"],
    ["- [x] Done thing", undefined, "Done thing"],
    ["- [ ]", undefined, "[ ]"],
    ["- - nested", undefined, "- nested"],
    ["* 1) First", undefined, "First"],
    ["> quoted", undefined, "quoted"],
    ["#### four", undefined, "#### four"],
    ["\\# not a heading \\_", undefined, "# not a heading _"],
    // Escapes first, then the marks go: an escaped asterisk is gone too.
    ["\\\\\\*x \\q", undefined, "\\x \\q"],
    ["`code` and ~~x~~", undefined, "code and x"],
    ["[link](https://x.example) snake_case", undefined, "[link](https://x.example) snake_case"],
    ["<b>tag</b>", undefined, "<b>tag</b>"],
  ])("%j (limit %s)", (body, limit, expected) => {
    expect(summaryLine(body, limit)).toBe(expected);
  });
});
