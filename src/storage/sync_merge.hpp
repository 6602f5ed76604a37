// Bringing another device's workspace into this one without losing work on
// either side: a three-way merge of records by id and fields by name.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <unordered_map>

#include "records.hpp"

namespace tickwell::storage {

// What the merge changed in this device's workspace, per kind of record.
struct MergeCounts {
  std::size_t added = 0;
  std::size_t changed = 0;
  std::size_t removed = 0;

  bool operator==(const MergeCounts&) const = default;
};

struct MergeSummary {
  MergeCounts projects;
  MergeCounts tasks;
  MergeCounts notes;
  // Records changed on both devices in the same field; each got a copy.
  std::size_t task_conflicts = 0;
  std::size_t note_conflicts = 0;

  bool operator==(const MergeSummary&) const = default;
};

struct MergeResult {
  AppData data;
  MergeSummary summary;
};

// Merges `incoming` (another device's workspace) into `local`, both descended
// from `base`, the last shared state.
//
// - A field changed on one side only takes that change; a record added on
//   either side is kept; a record removed on one side and unchanged on the
//   other goes; removed on one side but changed on the other stays, changed.
// - The same field of a task or note changed on both sides to different
//   values: the incoming version stays in place and this device's version is
//   kept next to it as a copy titled " (conflict from {local_device})". For a
//   project the incoming value wins; a project has no copy to compare.
// - Order: the incoming order, each record found only here placed after the
//   record it followed here (at the front when it led).
// - A project still used by a kept task or note stays, whatever its side did.
// - Without a base every record of both sides is kept, the incoming version
//   where both hold one.
//
// The result is the same for the same inputs: copy ids are derived from the
// record and the device, so a merge that runs twice adds no second copy.
// `base` null: no base.
MergeResult merge_workspaces(const AppData* base, const AppData& local, const AppData& incoming,
                             const std::string& local_device);

// Which earlier state `incoming` grew from, for use as the merge's base.
//
// `shared` is the last snapshot another device wrote that this device
// merged, loaded or found equal to its own; both devices hold it. `own` is
// the last snapshot this device wrote (or that same shared one). The other
// device may have merged `own` before writing `incoming`, or may have
// written it without ever seeing `own` (both edited at once). Taking `own`
// as the base in the second case would read every change made here since
// `shared` as undone over there, and drop it. So `own` is the base only when
// `incoming` holds a record that `own` added to `shared` (ids are random: it
// must have merged `own`) and none that `own` changed or removed in its
// shared form; otherwise `shared`, which at worst brings back a record that
// was deleted there after it changed here, or keeps both versions of a
// field. Without a shared state, `own` is the base when `incoming` holds
// more than half of its records; without either, there is none.
const AppData* choose_merge_base(const AppData* shared, const AppData* own, const AppData& incoming);

// What this device wrote into the sync folder, per record by kind and id:
// the number of its snapshot that first held the record, the number of the
// one that last changed it, and a fingerprint of that version. `last`
// numbers the latest snapshot.
struct WrittenRecord {
  std::uint64_t first = 0;
  std::uint64_t changed = 0;
  std::uint64_t fingerprint = 0;

  bool operator==(const WrittenRecord&) const = default;
};

struct WriteOrigins {
  std::uint64_t last = 0;
  std::unordered_map<std::string, WrittenRecord> projects;
  std::unordered_map<std::string, WrittenRecord> tasks;
  std::unordered_map<std::string, WrittenRecord> notes;

  bool operator==(const WriteOrigins&) const = default;
};

// `written` is this device's next snapshot: records new or changed in it get
// its number, records it no longer holds are forgotten. Answers whether
// anything changed.
bool note_written(WriteOrigins& origins, const AppData& written);

// `base` cut down to what the other device can have seen, so that a record
// or a field it never received reads as "never arrived there", not as
// removed or undone. A record came from this device when `shared` lacks
// it; the other device took in every snapshot of this device up to the
// latest one whose own records `incoming` holds, and none after it as far
// as can be told. A record of `base` stays as it is when `shared` holds it
// so, or when this device wrote that version no later than that snapshot;
// otherwise the shared version takes its place, or, without one, it is left
// out (a record the merge then keeps, and a field changed on both sides a
// conflict).
AppData seen_by_other(const AppData& base, const AppData* shared, const WriteOrigins& origins,
                      const AppData& incoming);

// Adds the counts of `more` to `into`.
void add_summary(MergeSummary& into, const MergeSummary& more);

}  // namespace tickwell::storage
