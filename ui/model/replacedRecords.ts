// A list made from another by replacing records at a few indexes remembers
// which, so that what carries counts, orders and undo steps on from the
// older list asks instead of comparing every record again: on a workspace of
// 50,000 tasks each such comparison is a pass over the whole list, several
// of them before a crossed-off task is drawn.

// The list a list was made from is held weakly: held strongly, every list
// would keep the one before it alive, and a session of clicks the whole chain.
const made = new WeakMap<readonly object[], { from: WeakRef<readonly object[]>; at: readonly number[] }>();

/**
 * A copy of `from` with `records` put at their indexes, remembered as such.
 * Indexes outside the list are left alone.
 */
export function withReplaced<T extends object>(from: readonly T[], records: ReadonlyMap<number, T>): T[] {
  const list = from.slice();
  const at: number[] = [];
  for (const [index, record] of [...records].sort((a, b) => a[0] - b[0])) {
    if (index < 0 || index >= list.length) continue;
    list[index] = record;
    if (record !== from[index]) at.push(index);
  }
  made.set(list, { from: new WeakRef(from), at });
  return list;
}

/**
 * The indexes at which `after` holds another record than `before`, in
 * ascending order, when `after` was made from `before` by `withReplaced`
 * (or is `before` itself); undefined when that isn't known.
 */
export function knownReplacements<T extends object>(before: readonly T[], after: readonly T[]): number[] | undefined {
  if (before === after) return [];
  const known = made.get(after);
  return known && known.from.deref() === before ? [...known.at] : undefined;
}
