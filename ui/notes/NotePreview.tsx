// A note body drawn as formatted text, a page of lines at a time: the first
// page at once, each next one in a later task, until the whole body shows.
// Opening a project's notes then costs one page per note, whatever their
// length, and the window keeps answering while a long note fills in. Drawn
// parts are never drawn again: blocks and pages of list items are memoised,
// so each step costs its own page, and a whole note costs time linear in it.

import { memo, useCallback, useEffect, useMemo, useRef, useState, type ReactElement } from "react";
import { drawBlock, drawItem, drawList, type Block, type ListBlock, readBlocks } from "./blocks";
import type { LinkOpener } from "./inline";

/** Lines (list items, or blocks of one line) drawn per step. */
export const PREVIEW_PAGE = 250;

/** How many lines a body's blocks stand for: a list one per item, any other block one. */
export function lineCount(blocks: readonly Block[]): number {
  return blocks.reduce((sum, block) => sum + (block.kind === "list" ? block.items.length : 1), 0);
}

const WholeBlock = memo(function WholeBlock({ block, index, openLink }: { block: Block; index: number; openLink: LinkOpener }) {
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

/** The blocks that the first `limit` lines make, a list cut after its `limit`-th line. */
function drawnBlocks(blocks: readonly Block[], limit: number, openLink: LinkOpener): ReactElement[] {
  const out: ReactElement[] = [];
  let lines = 0;
  for (let i = 0; i < blocks.length && lines < limit; i += 1) {
    const block = blocks[i];
    if (block.kind === "list") {
      const count = Math.min(block.items.length, limit - lines);
      out.push(<PagedList key={i} list={block} index={i} count={count} openLink={openLink} />);
      lines += count;
    } else {
      out.push(<WholeBlock key={i} block={block} index={i} openLink={openLink} />);
      lines += 1;
    }
  }
  return out;
}

export function NotePreview({ body, openLink }: { body: string; openLink: LinkOpener }) {
  const blocks = useMemo(() => readBlocks(body), [body]);
  const total = useMemo(() => lineCount(blocks), [blocks]);
  const [limit, setLimit] = useState(PREVIEW_PAGE);

  useEffect(() => {
    if (limit >= total) return;
    const step = window.setTimeout(() => setLimit((drawn) => drawn + PREVIEW_PAGE), 0);
    return () => window.clearTimeout(step);
  }, [limit, total]);

  // One opener for the memoised parts, whatever the caller passes on each render.
  const opener = useRef(openLink);
  opener.current = openLink;
  const open = useCallback((href: string) => opener.current(href), []);

  return <>{drawnBlocks(blocks, limit, open)}</>;
}
