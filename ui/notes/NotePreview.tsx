// A note body drawn as formatted text, a part at a time: its first lines at
// once, then in later tasks as many lines again as are drawn (up to a cap),
// until the whole body shows. Opening a project's notes then costs the first
// lines of each note, whatever their length, and the window keeps answering
// while a long note fills in. Lines are read when they are drawn, and drawn
// parts are never drawn again: blocks and pages of list items are memoised.
// Growing the parts keeps the number of steps, and with it the engine's
// layout of what is already drawn, small: a whole note costs time linear in
// its lines.

import { memo, useCallback, useEffect, useMemo, useRef, useState, type ReactElement } from "react";
import { blockReader, drawBlock, drawItem, drawList, type Block, type ListBlock } from "./blocks";
import type { LinkOpener } from "./inline";

/** Lines drawn at once; also the size of the memoised pages of list items. */
export const PREVIEW_PAGE = 250;

/** The most lines one later step adds. */
export const PREVIEW_STEP_MAX = 2000;

/** How many lines to have drawn after the step that follows `drawn`. */
export function nextLimit(drawn: number): number {
  return drawn + Math.min(drawn, PREVIEW_STEP_MAX);
}

// `lines` is the line count of a code block, which still grows while it is read.
const WholeBlock = memo(function WholeBlock({
  block,
  index,
  openLink,
}: {
  block: Block;
  index: number;
  lines: number;
  openLink: LinkOpener;
}) {
  return drawBlock(block, index, openLink);
});

const ItemPage = memo(function ItemPage({
  list,
  from,
  to,
  openLink,
}: {
  list: ListBlock;
  from: number;
  to: number;
  openLink: LinkOpener;
}) {
  return <>{list.items.slice(from, to).map((item, i) => drawItem(item, from + i, openLink))}</>;
});

// A list keeps one element while it fills in, so drawn items stay in place.
const PagedList = memo(function PagedList({
  list,
  index,
  count,
  openLink,
}: {
  list: ListBlock;
  index: number;
  count: number;
  openLink: LinkOpener;
}) {
  const pages: ReactElement[] = [];
  for (let from = 0; from < count; from += PREVIEW_PAGE) {
    pages.push(<ItemPage key={from} list={list} from={from} to={Math.min(from + PREVIEW_PAGE, count)} openLink={openLink} />);
  }
  return drawList(list, index, pages);
});

/** The blocks read so far, each list with the items read so far. */
function drawnBlocks(blocks: readonly Block[], openLink: LinkOpener): ReactElement[] {
  return blocks.map((block, i) =>
    block.kind === "list" ? (
      <PagedList key={i} list={block} index={i} count={block.items.length} openLink={openLink} />
    ) : (
      <WholeBlock key={i} block={block} index={i} lines={block.kind === "code" ? block.lines.length : 0} openLink={openLink} />
    ),
  );
}

export function NotePreview({ body, openLink }: { body: string; openLink: LinkOpener }) {
  const reader = useMemo(() => blockReader(body), [body]);
  const [limit, setLimit] = useState(PREVIEW_PAGE);
  // Reading to a limit twice reads nothing more, so a repeated render is harmless.
  reader.readTo(limit);
  const done = reader.done();

  useEffect(() => {
    if (done) return;
    const step = window.setTimeout(() => setLimit(nextLimit), 0);
    return () => window.clearTimeout(step);
  }, [done, limit]);

  // One opener for the memoised parts, whatever the caller passes on each render.
  const opener = useRef(openLink);
  opener.current = openLink;
  const open = useCallback((href: string) => opener.current(href), []);

  return <>{drawnBlocks(reader.blocks, open)}</>;
}
