// A modal dialog leaves nothing behind it reachable: every element beside the
// dialog's branch of the document, up to the body, is made inert (no focus,
// no clicks, hidden from assistive technology) while it is open. Only what
// this call made inert is given back, so stacked dialogs undo in any order.

/** Makes everything but `dialog` and its ancestors inert; returns the undo. */
export function inertBackground(dialog: HTMLElement): () => void {
  const changed: HTMLElement[] = [];
  for (let node: HTMLElement = dialog; node.parentElement && node !== document.body; node = node.parentElement) {
    for (const sibling of node.parentElement.children) {
      if (sibling === node || !(sibling instanceof HTMLElement) || sibling.inert) continue;
      // Scripts and styles have nothing to reach.
      if (sibling.tagName === "SCRIPT" || sibling.tagName === "STYLE") continue;
      sibling.inert = true;
      changed.push(sibling);
    }
  }
  return () => {
    for (const element of changed) element.inert = false;
  };
}
