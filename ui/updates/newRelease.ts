// The page-wide flag "a newer version exists", set by the automatic check and
// kept for as long as the page runs. Components read it with
// useSyncExternalStore(subscribeNewRelease, getNewRelease).

let newRelease = false;
const subscribers = new Set<() => void>();

export function getNewRelease(): boolean {
  return newRelease;
}

export function setNewRelease(): void {
  if (newRelease) return;
  newRelease = true;
  for (const notify of [...subscribers]) notify();
}

export function subscribeNewRelease(notify: () => void): () => void {
  subscribers.add(notify);
  return () => {
    subscribers.delete(notify);
  };
}

/** For tests: back to a fresh page. */
export function resetNewReleaseForTests(): void {
  newRelease = false;
  subscribers.clear();
}
