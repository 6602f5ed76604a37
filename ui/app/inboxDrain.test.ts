import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { createInboxDrain, type DrainHooks, type InboxAnswer, readInboxAnswer, startInboxDrain } from "./inboxDrain";
import type { InboxEntry } from "../model/types";

const entry: InboxEntry = {
  id: "",
  action: "",
  project: null,
  title: "From a script",
  note: null,
  dueDate: null,
  priority: null,
  source: "a.json",
};

/** Hooks whose `take` answers from a script of outcomes, one per call. */
function scripted(outcomes: Array<InboxEntry[] | InboxAnswer | string>) {
  const events: string[] = [];
  const hooks: DrainHooks = {
    take: () => {
      const next = outcomes.shift();
      if (next === undefined) throw new Error("more drains than scripted");
      return typeof next === "string" ? Promise.reject(next) : Promise.resolve(readInboxAnswer(next));
    },
    onAnswer: () => events.push("answer"),
    onRefused: (count) => events.push(`refused ${count}`),
    apply: (entries) => events.push(`apply ${entries.length}`),
    onStreakStart: (reason) => events.push(`streak ${String(reason)}`),
  };
  return { hooks, events };
}

describe("the inbox drain", () => {
  it("signals a streak of failures once, and again after an answer broke it", async () => {
    const { hooks, events } = scripted(["denied", "denied", "denied", [], "gone", "gone"]);
    const loop = createInboxDrain(hooks);
    for (let i = 0; i < 6; i++) await loop.drain();
    expect(events).toEqual(["streak denied", "answer", "streak gone"]);
  });

  it("applies only non-empty batches, after clearing the trouble", async () => {
    const { hooks, events } = scripted([[], [entry, entry]]);
    const loop = createInboxDrain(hooks);
    await loop.drain();
    await loop.drain();
    expect(events).toEqual(["answer", "answer", "apply 2"]);
  });

  it("signals refused files when their number grows, and keeps the trouble while they stay", async () => {
    const refused = (count: number, entries: InboxEntry[] = []) => ({ entries, refused: count });
    const { hooks, events } = scripted([
      refused(1),
      refused(1, [entry]),
      refused(2),
      refused(1),
      refused(0),
      refused(1),
    ]);
    const loop = createInboxDrain(hooks);
    for (let i = 0; i < 6; i++) await loop.drain();
    // Refused files never clear the trouble; the same or fewer don't light the dot again.
    expect(events).toEqual(["refused 1", "apply 1", "refused 2", "answer", "refused 1"]);
  });

  it("drops answers and failures that arrive after it stopped", async () => {
    const { hooks, events } = scripted([[entry], "late failure"]);
    const loop = createInboxDrain(hooks);
    const pending = [loop.drain(), loop.drain()];
    loop.stop();
    await Promise.all(pending);
    expect(events).toEqual([]);
  });

  describe("the timer", () => {
    beforeEach(() => vi.useFakeTimers());
    afterEach(() => vi.useRealTimers());

    it("drains at once, then every 3000 ms without waiting for answers, until stopped", async () => {
      const take = vi.fn(() => new Promise<InboxAnswer>(() => {}));
      const stop = startInboxDrain({
        take,
        onAnswer: () => {},
        onRefused: () => {},
        apply: () => {},
        onStreakStart: () => {},
      });
      expect(take).toHaveBeenCalledTimes(1);
      await vi.advanceTimersByTimeAsync(2999);
      expect(take).toHaveBeenCalledTimes(1);
      await vi.advanceTimersByTimeAsync(1);
      expect(take).toHaveBeenCalledTimes(2);
      await vi.advanceTimersByTimeAsync(6000);
      expect(take).toHaveBeenCalledTimes(4);
      stop();
      await vi.advanceTimersByTimeAsync(9000);
      expect(take).toHaveBeenCalledTimes(4);
    });
  });
});
