// Binary search over a sorted run of indexes.

/** The first index in 0..count whose entry is not below what is sought (`isBelow(i)` false), or `count`. */
export function lowerBound(count: number, isBelow: (index: number) => boolean): number {
  let low = 0;
  let high = count;
  while (low < high) {
    const mid = (low + high) >> 1;
    if (isBelow(mid)) low = mid + 1;
    else high = mid;
  }
  return low;
}
