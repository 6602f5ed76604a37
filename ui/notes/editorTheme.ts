// Class names the note editor gives its content; the stylesheet styles them.

import type { EditorThemeClasses } from "lexical";

export const NOTE_THEME: EditorThemeClasses = {
  paragraph: "ne-p",
  quote: "ne-quote",
  // Levels 3 to 6 share one look.
  heading: { h1: "ne-h1", h2: "ne-h2", h3: "ne-h3", h4: "ne-h3", h5: "ne-h3", h6: "ne-h3" },
  list: {
    ul: "ne-ul",
    ol: "ne-ol",
    checklist: "ne-checklist",
    listitem: "ne-li",
    listitemChecked: "ne-li-checked",
    listitemUnchecked: "ne-li-unchecked",
    nested: { listitem: "ne-li-nested" },
  },
  link: "ne-link",
  // Highlighted text keeps the web view's own look for marked text.
  text: { bold: "ne-bold", italic: "ne-italic", code: "ne-code", strikethrough: "ne-strike" },
  code: "ne-codeblock",
};
