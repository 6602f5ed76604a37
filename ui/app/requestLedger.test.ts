import { describe, expect, it } from "vitest";
import { createRequestLedger } from "./requestLedger";
import type { InboxEntry } from "../model/types";
import { requestTaskId } from "../model/values";

function keyed(request?: string): InboxEntry {
  return { id: "", action: "", project: null, title: "x", note: null, dueDate: null, priority: null, source: "", request };
}

describe("the request ledger", () => {
  it("passes each keyed request once per run, and unkeyed ones always", () => {
    const ledger = createRequestLedger();
    const [a, b, loose] = [keyed("1-a"), keyed("2-b"), keyed()];
    expect(ledger.fresh([a, a, loose])).toEqual([a, loose]);
    ledger.markApplied([a, loose]);
    expect(ledger.fresh([a, b, loose])).toEqual([b, loose]);
  });

  it("keeps applied keys pending until a save that named them is acknowledged", () => {
    const ledger = createRequestLedger();
    ledger.markApplied([keyed("1-a"), keyed("2-b")]);
    const named = ledger.pending();
    expect(named).toEqual(["1-a", "2-b"]);
    ledger.markApplied([keyed("3-c")]);  // applied while that save was on its way
    ledger.acknowledge(named);
    expect(ledger.pending()).toEqual(["3-c"]);
    // Acknowledged keys stay applied: handed over again, they don't pass.
    expect(ledger.fresh([keyed("1-a")])).toEqual([]);
  });
});

describe("requestTaskId", () => {
  it("is the record-id form, fixed by the key", () => {
    const cases: Array<[string, RegExp]> = [
      ["1734264000000-00ff00ff00ff00ff", /^task-1734264000000-[0-9a-z]{6}$/],
      ["no leading number", /^task-0-[0-9a-z]{6}$/],
    ];
    for (const [key, form] of cases) {
      expect(requestTaskId(key)).toMatch(form);
      expect(requestTaskId(key)).toBe(requestTaskId(key));
    }
    const ids = new Set(Array.from({ length: 1000 }, (_, i) => requestTaskId(`1734264000000-${i.toString(16).padStart(16, "0")}`)));
    expect(ids.size).toBe(1000);
  });
});
