// The three-way merge of a snapshot into this device's workspace: each row
// holds the base, this device's workspace, the incoming snapshot and what the
// merge must give.
#include <optional>
#include <regex>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "storage/records_json.hpp"
#include "storage/sync_merge.hpp"

namespace tickwell::storage {
namespace {

// The creation time is fixed, so two calls with the same arguments give equal records. A row can
// rebuild a record on each side and only the arguments it varies count as a difference.
Project project(std::string id, std::string name = "Home") {
  return {.id = std::move(id), .name = std::move(name), .description = "", .notes = "",
          .color = "#ff6b4a", .created_at = "2024-01-01T00:00:00.000Z"};
}

// The new task starts in p1 at medium priority, with no repeat rule or reminder. A task of another
// project must name it in the fourth argument, and a priority before it, as the "Report" rows do
// for p2.
Task task(std::string id, std::string title, std::string priority = "medium", std::string project_id = "p1") {
  return {.id = std::move(id), .project_id = std::move(project_id), .title = std::move(title), .note = "",
          .due_date = "", .priority = std::move(priority), .completed = false,
          .created_at = "2024-01-02T00:00:00.000Z", .completed_at = std::nullopt};
}

// Overwrites both fields at once, so std::nullopt clears a value rather than leaving it as it was.
Task planned(Task t, std::optional<std::string> repeat, std::optional<std::string> remind_at) {
  t.repeat = std::move(repeat);
  t.remind_at = std::move(remind_at);
  return t;
}

// Sets the flag and the time together. Two calls with different times therefore give records that
// agree on completed and differ in completed_at alone.
Task done(Task t, std::string at) {
  t.completed = true;
  t.completed_at = std::move(at);
  return t;
}

// The title is always empty, so copies made from these notes take the branch of copy_of that adds
// no leading space. The updated time is a parameter because two edits of one body normally carry
// different times, and that alone must not add a second conflict.
Note note(std::string id, std::string body, std::string updated = "2024-01-03T00:00:00.000Z",
          std::string project_id = "p1") {
  return {.id = std::move(id), .project_id = std::move(project_id), .title = "", .body = std::move(body),
          .created_at = "2024-01-03T00:00:00.000Z", .updated_at = std::move(updated)};
}

// The order of each list is part of the value, so a merge that returns the right records in the
// wrong order still fails its row.
AppData ws(std::vector<Project> projects, std::vector<Task> tasks, std::vector<Note> notes = {}) {
  return {.projects = std::move(projects), .tasks = std::move(tasks), .notes = std::move(notes)};
}

// Copy ids end in a hash; rows name them "{id}-conflict-*".
AppData with_copy_ids_masked(AppData data) {
  // Built once and reused for each row. The pattern wants exactly six lower-case letters or digits
  // at the very end, so "t1-conflict-0a1b2c" becomes "t1-conflict-*". An id with a longer or
  // shorter ending stays as it is and then fails the comparison with the row.
  static const std::regex hashed("-conflict-[0-9a-z]{6}$");
  for (auto& t : data.tasks) t.id = std::regex_replace(t.id, hashed, "-conflict-*");
  for (auto& n : data.notes) n.id = std::regex_replace(n.id, hashed, "-conflict-*");
  return data;
}

// Builds the copy expected for this device's losing version. "Buy soy milk" in t1 becomes "Buy soy
// milk (conflict from desk)" in "t1-conflict-*", with every other field kept. The device name in
// the text has to match the one the test passes to merge_workspaces.
Task copy_of(Task t) {
  t.id += "-conflict-*";
  t.title += " (conflict from desk)";
  return t;
}

// An untitled note gets the marker alone, with no space in front; a titled one gets it after its
// own title.
Note copy_of(Note n) {
  n.id += "-conflict-*";
  n.title = n.title.empty() ? "(conflict from desk)" : n.title + " (conflict from desk)";
  return n;
}

// An empty base means that no common state is known, and it reaches the merge as a null pointer.
// The expected workspace holds masked copy ids, so it can only be compared after
// with_copy_ids_masked has run on the result.
struct MergeCase {
  std::string name;
  std::optional<AppData> base;
  AppData local;
  AppData incoming;
  AppData expected;
  MergeSummary summary;
};

// The same two values serve all sides of a row, so a project differs between sides only where a
// row leaves it out.
const Project p1 = project("p1");
const Project p2 = project("p2", "Work");

// The summary counts what the incoming side altered in this workspace. A change made only here
// therefore gives an empty summary, and a record removed here that returns from there counts as
// added, not changed. A conflict counts once under its own total and not under changed as well.
// Counters a row doesn't name must be zero.
std::vector<MergeCase> merge_cases() {
  // Records are merged field by field against this base. With t1 as "Buy milk" and medium, a local
  // change to high and an incoming title of "Buy oat milk" give "Buy oat milk" at high. Only a
  // field changed to two different values forces a copy: the incoming value stays in t1, and the
  // local version follows directly after it. The copy is the whole local record, so it also
  // carries local changes that merged without trouble. Completion times are an exception: the
  // incoming one wins without a copy.
  const AppData shared = ws({p1}, {task("t1", "Buy milk"), task("t2", "Fix door")}, {note("n1", "# Plan")});
  // In the row with additions on both sides, the incoming order new2, c, a, theirs, b is the
  // frame. new1 followed nothing here and goes first; mine followed b and goes after b, though c
  // came next here; mine2 follows mine. An edit outweighs a removal on either side, and a project
  // stays or returns while a surviving task or note needs it. Without a base a missing record
  // can't be told from a removed one, so nothing is removed and no copies are made.
  return {
      {"identical sides", shared, shared, shared, shared, {}},
      {"a task changed there only takes that change", shared, shared,
       ws({p1}, {task("t1", "Buy oat milk"), task("t2", "Fix door")}, {note("n1", "# Plan")}),
       ws({p1}, {task("t1", "Buy oat milk"), task("t2", "Fix door")}, {note("n1", "# Plan")}),
       {.tasks = {.changed = 1}}},
      {"a task changed here only keeps this change", shared,
       ws({p1}, {task("t1", "Buy milk", "high"), task("t2", "Fix door")}, {note("n1", "# Plan")}), shared,
       ws({p1}, {task("t1", "Buy milk", "high"), task("t2", "Fix door")}, {note("n1", "# Plan")}), {}},
      {"different fields of one task changed on each side are both kept", shared,
       ws({p1}, {task("t1", "Buy milk", "high"), task("t2", "Fix door")}, {note("n1", "# Plan")}),
       ws({p1}, {task("t1", "Buy oat milk"), task("t2", "Fix door")}, {note("n1", "# Plan")}),
       ws({p1}, {task("t1", "Buy oat milk", "high"), task("t2", "Fix door")}, {note("n1", "# Plan")}),
       {.tasks = {.changed = 1}}},
      {"the same change on both sides is no conflict", shared,
       ws({p1}, {task("t1", "Buy oat milk"), task("t2", "Fix door")}, {note("n1", "# Plan")}),
       ws({p1}, {task("t1", "Buy oat milk"), task("t2", "Fix door")}, {note("n1", "# Plan")}),
       ws({p1}, {task("t1", "Buy oat milk"), task("t2", "Fix door")}, {note("n1", "# Plan")}), {}},
      {"completed on both sides at different times takes the incoming time", shared,
       ws({p1}, {done(task("t1", "Buy milk"), "2024-02-01T00:00:00.000Z"), task("t2", "Fix door")},
          {note("n1", "# Plan")}),
       ws({p1}, {done(task("t1", "Buy milk"), "2024-02-02T00:00:00.000Z"), task("t2", "Fix door")},
          {note("n1", "# Plan")}),
       ws({p1}, {done(task("t1", "Buy milk"), "2024-02-02T00:00:00.000Z"), task("t2", "Fix door")},
          {note("n1", "# Plan")}),
       {.tasks = {.changed = 1}}},
      {"the same field of a task changed both ways keeps both versions", shared,
       ws({p1}, {task("t1", "Buy soy milk"), task("t2", "Fix door")}, {note("n1", "# Plan")}),
       ws({p1}, {task("t1", "Buy oat milk"), task("t2", "Fix door")}, {note("n1", "# Plan")}),
       ws({p1}, {task("t1", "Buy oat milk"), copy_of(task("t1", "Buy soy milk")), task("t2", "Fix door")},
          {note("n1", "# Plan")}),
       {.task_conflicts = 1}},
      {"a conflict keeps the other fields changed here in place", shared,
       ws({p1}, {task("t1", "Buy soy milk", "high"), task("t2", "Fix door")}, {note("n1", "# Plan")}),
       ws({p1}, {task("t1", "Buy oat milk"), task("t2", "Fix door")}, {note("n1", "# Plan")}),
       ws({p1},
          {task("t1", "Buy oat milk", "high"), copy_of(task("t1", "Buy soy milk", "high")), task("t2", "Fix door")},
          {note("n1", "# Plan")}),
       {.task_conflicts = 1}},
      {"a rule set there and a reminder set here are both kept", shared,
       ws({p1}, {planned(task("t1", "Buy milk"), std::nullopt, "2024-02-01T09:00"), task("t2", "Fix door")},
          {note("n1", "# Plan")}),
       ws({p1}, {planned(task("t1", "Buy milk"), "weekly", std::nullopt), task("t2", "Fix door")},
          {note("n1", "# Plan")}),
       ws({p1}, {planned(task("t1", "Buy milk"), "weekly", "2024-02-01T09:00"), task("t2", "Fix door")},
          {note("n1", "# Plan")}),
       {.tasks = {.changed = 1}}},
      {"a rule changed both ways keeps both versions", shared,
       ws({p1}, {planned(task("t1", "Buy milk"), "daily", std::nullopt), task("t2", "Fix door")},
          {note("n1", "# Plan")}),
       ws({p1}, {planned(task("t1", "Buy milk"), "monthly", std::nullopt), task("t2", "Fix door")},
          {note("n1", "# Plan")}),
       ws({p1},
          {planned(task("t1", "Buy milk"), "monthly", std::nullopt),
           copy_of(planned(task("t1", "Buy milk"), "daily", std::nullopt)), task("t2", "Fix door")},
          {note("n1", "# Plan")}),
       {.task_conflicts = 1}},
      {"the body of a note changed both ways keeps both versions", shared,
       ws({p1}, shared.tasks, {note("n1", "# Plan\nmine", "2024-03-01T00:00:00.000Z")}),
       ws({p1}, shared.tasks, {note("n1", "# Plan\ntheirs", "2024-03-02T00:00:00.000Z")}),
       ws({p1}, shared.tasks,
          {note("n1", "# Plan\ntheirs", "2024-03-02T00:00:00.000Z"),
           copy_of(note("n1", "# Plan\nmine", "2024-03-01T00:00:00.000Z"))}),
       {.note_conflicts = 1}},
      {"removed there and unchanged here goes", shared, shared,
       ws({p1}, {task("t2", "Fix door")}, {}),
       ws({p1}, {task("t2", "Fix door")}, {}),
       {.tasks = {.removed = 1}, .notes = {.removed = 1}}},
      {"removed there but changed here stays with the change", shared,
       ws({p1}, {task("t1", "Buy milk", "high"), task("t2", "Fix door")}, {note("n1", "# Plan, longer")}),
       ws({p1}, {task("t2", "Fix door")}, {}),
       ws({p1}, {task("t1", "Buy milk", "high"), task("t2", "Fix door")}, {note("n1", "# Plan, longer")}), {}},
      {"removed here and unchanged there stays removed", shared, ws({p1}, {task("t2", "Fix door")}, {}), shared,
       ws({p1}, {task("t2", "Fix door")}, {}), {}},
      {"removed here but changed there comes back changed", shared, ws({p1}, {task("t2", "Fix door")}, {}),
       ws({p1}, {task("t1", "Buy oat milk"), task("t2", "Fix door")}, {note("n1", "# Plan")}),
       ws({p1}, {task("t1", "Buy oat milk"), task("t2", "Fix door")}, {}), {.tasks = {.added = 1}}},
      {"additions on both sides: the incoming order, this side's after what they followed",
       ws({p1}, {task("a", "A"), task("b", "B"), task("c", "C")}),
       ws({p1}, {task("new1", "N1"), task("a", "A"), task("b", "B"), task("mine", "M1"), task("mine2", "M2"),
                 task("c", "C")}),
       ws({p1}, {task("new2", "N2"), task("c", "C"), task("a", "A"), task("theirs", "T"), task("b", "B")}),
       ws({p1}, {task("new1", "N1"), task("new2", "N2"), task("c", "C"), task("a", "A"), task("theirs", "T"),
                 task("b", "B"), task("mine", "M1"), task("mine2", "M2")}),
       {.tasks = {.added = 2}}},
      {"a project removed there stays while a task in it was edited here",
       ws({p1, p2}, {task("t1", "Buy milk"), task("w1", "Report", "medium", "p2")}),
       ws({p1, p2}, {task("t1", "Buy milk"), task("w1", "Report v2", "medium", "p2")}),
       ws({p1}, {task("t1", "Buy milk")}),
       ws({p1, p2}, {task("t1", "Buy milk"), task("w1", "Report v2", "medium", "p2")}), {}},
      {"a project removed there stays while a note in it was edited here",
       ws({p1, p2}, {}, {note("n2", "old", "2024-01-03T00:00:00.000Z", "p2")}),
       ws({p1, p2}, {}, {note("n2", "new", "2024-04-01T00:00:00.000Z", "p2")}),
       ws({p1}, {}, {}),
       ws({p1, p2}, {}, {note("n2", "new", "2024-04-01T00:00:00.000Z", "p2")}), {}},
      {"a project removed here comes back for a task added to it there",
       ws({p1, p2}, {task("t1", "Buy milk")}),
       ws({p1}, {task("t1", "Buy milk")}),
       ws({p1, p2}, {task("w1", "Report", "medium", "p2"), task("t1", "Buy milk")}),
       ws({p1, p2}, {task("w1", "Report", "medium", "p2"), task("t1", "Buy milk")}),
       {.projects = {.added = 1}, .tasks = {.added = 1}}},
      {"a project removed there with everything in it unchanged goes",
       ws({p1, p2}, {task("w1", "Report", "medium", "p2")}),
       ws({p1, p2}, {task("w1", "Report", "medium", "p2")}),
       ws({p1}, {}),
       ws({p1}, {}), {.projects = {.removed = 1}, .tasks = {.removed = 1}}},
      {"the same new id on both sides with different content is a conflict", ws({p1}, {}),
       ws({p1}, {task("x", "Mine")}), ws({p1}, {task("x", "Theirs")}),
       ws({p1}, {task("x", "Theirs"), copy_of(task("x", "Mine"))}),
       {.task_conflicts = 1}},
      {"without a base both sides are kept, the incoming version where both hold one", std::nullopt,
       ws({p1, p2}, {task("t1", "Buy soy milk"), task("mine", "Mine", "low", "p2")}, {note("n1", "mine")}),
       ws({p1}, {task("theirs", "Theirs"), task("t1", "Buy oat milk")}, {note("n9", "theirs")}),
       ws({p1, p2}, {task("theirs", "Theirs"), task("t1", "Buy oat milk"), task("mine", "Mine", "low", "p2")},
          {note("n1", "mine"), note("n9", "theirs")}),
       {.tasks = {.added = 1, .changed = 1}, .notes = {.added = 1}}},
  };
}

// Both workspaces are compared as indented JSON, so a failure shows the differing lines rather
// than two opaque structs. The checks are non-fatal and the trace names the row, so one broken
// rule doesn't hide the others.
TEST(SyncMerge, FollowsEveryRuleRecordByRecord) {
  for (const MergeCase& row : merge_cases()) {
    SCOPED_TRACE(row.name);
    // The base pointer refers into the row itself, which outlives the call because the loop keeps
    // the returned vector alive.
    const MergeResult result = merge_workspaces(row.base ? &*row.base : nullptr, row.local, row.incoming, "desk");
    EXPECT_EQ(dump_json(to_json(with_copy_ids_masked(result.data)), 2).value(),
              dump_json(to_json(row.expected), 2).value());
    EXPECT_EQ(result.summary, row.summary);
  }
}

// Copies are named from the record and the device: a merge that runs again
// on its own result adds no second copy, and the other device, merging the
// first one's result, ends with the same workspace.
TEST(SyncMerge, ConflictCopiesAreStableSoDevicesConverge) {
  // Both devices change the title of t1 away from "Buy milk", the smallest case that makes a copy.
  const AppData base = ws({p1}, {task("t1", "Buy milk")});
  const AppData desk = ws({p1}, {task("t1", "Buy soy milk")});
  const AppData laptop = ws({p1}, {task("t1", "Buy oat milk")});

  const MergeResult on_desk = merge_workspaces(&base, desk, laptop, "desk");
  // Fatal, because the second task is indexed below. It is the copy: "Buy oat milk" came in and
  // stays in t1 at index 0, and "Buy soy milk" moved to index 1.
  ASSERT_EQ(on_desk.data.tasks.size(), 2u);
  // The ids are compared unmasked here, so a random or time-based ending would show up.
  EXPECT_EQ(merge_workspaces(&base, desk, laptop, "desk").data, on_desk.data);
  // Only the device name differs from the first call, so the copy's id must depend on it. Two
  // devices that each keep their own losing version then don't write different records under one
  // id.
  EXPECT_NE(merge_workspaces(&base, desk, laptop, "attic").data.tasks[1].id, on_desk.data.tasks[1].id);

  // The first result now stands as the local side. Its t1 already equals the incoming one, which
  // is the same change on both sides, and the copy is unknown to base and incoming alike, so it
  // stays as a local addition. Nothing is left to count.
  const MergeResult again = merge_workspaces(&base, on_desk.data, laptop, "desk");
  EXPECT_EQ(again.data, on_desk.data);
  EXPECT_EQ(again.summary, MergeSummary{});

  // The laptop's base is its own last snapshot; the desk's result came in since.
  const MergeResult on_laptop = merge_workspaces(&laptop, laptop, on_desk.data, "laptop");
  // On the laptop t1 is the same in base, local and incoming. The desk's copy is just a record
  // that is new there, so it counts as one addition and makes no further copy.
  EXPECT_EQ(on_laptop.data, on_desk.data);
  EXPECT_EQ(on_laptop.summary.tasks.added, 1u);
  EXPECT_EQ(on_laptop.summary.task_conflicts, 0u);
}

// The base is what the incoming snapshot grew from: this device's own last
// snapshot when it provably merged that, else the last shared one.
TEST(SyncMerge, TheBaseIsTheLastStateBothDevicesHeld) {
  const AppData shared = ws({p1}, {task("t1", "Buy milk"), task("t2", "Fix door")});
  // Against shared, this device added mine and raised t1 to high. Those two are the evidence that
  // choose_merge_base can look for in an incoming snapshot; t2 is unchanged and proves nothing.
  const AppData own = ws({p1}, {task("mine", "Mine"), task("t1", "Buy milk", "high"), task("t2", "Fix door")});
  // The states are held as pointers because the test checks which of the two objects is returned,
  // not just an equal one. A null expectation means that no base can be trusted.
  struct Case {
    std::string name;
    const AppData* shared;
    const AppData* own;
    AppData incoming;
    const AppData* expected;
  };
  // Finding mine in the incoming snapshot proves a merge, even with its title changed since,
  // because no other device could have made that id. t1 at high proves nothing, as both may have
  // made that edit. An own edit still in its shared form outweighs the addition and selects
  // shared. Without a shared state the ids are counted: own holds p1, mine, t1 and t2, so three of
  // four select own, while two of four are only half and give no base.
  const Case cases[] = {
      {"nothing known", nullptr, nullptr, shared, nullptr},
      {"only a shared state", &shared, nullptr, own, &shared},
      {"merged own addition", &shared, &own,
       ws({p1}, {task("theirs", "T"), task("mine", "Mine"), task("t1", "Buy milk", "high")}), &own},
      {"merged own addition, then changed it", &shared, &own,
       ws({p1}, {task("mine", "Mine, done"), task("t1", "Buy milk", "high"), task("t2", "Fix door")}), &own},
      {"written without seeing own (edited at once)", &shared, &own,
       ws({p1}, {task("theirs", "T"), task("t1", "Buy milk"), task("t2", "Fix door", "low")}), &shared},
      {"the same edit on both devices proves nothing", &shared, &own,
       ws({p1}, {task("t1", "Buy milk", "high"), task("t2", "Fix door")}), &shared},
      {"own addition there but an own edit in its shared form", &shared, &own,
       ws({p1}, {task("mine", "Mine"), task("t1", "Buy milk"), task("t2", "Fix door")}), &shared},
      {"no shared state: most own records there", nullptr, &own,
       ws({p1}, {task("theirs", "T"), task("t1", "Buy milk"), task("t2", "Fix door")}), &own},
      {"no shared state: half of them there", nullptr, &own, ws({p1}, {task("theirs", "T"), task("t1", "Buy milk")}),
       nullptr},
  };
  // A failed row is reported by name and the rest still run.
  for (const Case& c : cases) {
    EXPECT_EQ(choose_merge_base(c.shared, c.own, c.incoming), c.expected) << c.name;
  }
  // An own removal still there in its shared form: not merged.
  const AppData removed_here = ws({p1}, {task("mine", "Mine"), task("t1", "Buy milk")});
  // Taking removed_here as the base would be harmful: t2 is missing from it, so the t2 still in
  // the incoming snapshot would look newly added and come back. Against shared it counts as
  // removed here and unchanged there, and stays removed.
  EXPECT_EQ(choose_merge_base(&shared, &removed_here, ws({p1}, {task("mine", "Mine"), task("t1", "Buy milk"),
                                                                task("t2", "Fix door")})),
            &shared);
}

// Both devices change things at once from the same shared state, then each
// merges the other's snapshot: both end with everything.
TEST(SyncMerge, DevicesThatEditedAtOnceConverge) {
  // The two devices touch different records: the desk renames t1, the laptop raises t2, and each
  // adds one task. No field is changed twice, so the converged result needs no conflict copy.
  const AppData shared = ws({p1}, {task("t1", "Buy milk"), task("t2", "Fix door")});
  const AppData desk = ws({p1}, {task("d1", "Desk's"), task("t1", "Buy oat milk"), task("t2", "Fix door")});
  const AppData laptop = ws({p1}, {task("l1", "Laptop's"), task("t1", "Buy milk"), task("t2", "Fix door", "high")});

  // The desk merges first, from its shared state and its own last snapshot.
  const AppData* desk_base = choose_merge_base(&shared, &desk, laptop);
  // The laptop's snapshot lacks d1 and still has t1 in its shared form, so it can't have grown
  // from the desk's. The comparison is by address.
  ASSERT_EQ(desk_base, &shared);
  const AppData on_desk = merge_workspaces(desk_base, desk, laptop, "desk").data;
  // d1 and l1 were both first in their lists. The local addition goes ahead of the incoming one,
  // which fixes the order that the laptop must end with too.
  EXPECT_EQ(on_desk, ws({p1}, {task("d1", "Desk's"), task("l1", "Laptop's"), task("t1", "Buy oat milk"),
                               task("t2", "Fix door", "high")}));

  // The laptop then finds the desk's result, which holds its own addition.
  const AppData* laptop_base = choose_merge_base(&shared, &laptop, on_desk);
  // The desk's result holds l1 and t2 at high, all that the laptop had changed, so the laptop's
  // own snapshot is now the common state.
  ASSERT_EQ(laptop_base, &laptop);
  // Local and base are the same object here, so nothing counts as changed on the laptop and the
  // incoming workspace is taken whole, order included.
  EXPECT_EQ(merge_workspaces(laptop_base, laptop, on_desk, "laptop").data, on_desk);
}

// What the other device can have seen of this device's snapshots: every one
// up to the latest whose own records it holds. The desk wrote snapshot 1
// (t1 changed, "old" added), 2 ("mid" added) and 3 ("new" added, "old"
// changed again).
TEST(SyncMerge, TheBaseHoldsOnlyWhatTheOtherDeviceCanHaveSeen) {
  const AppData shared = ws({p1}, {task("t1", "Buy milk")});
  // Starts with no snapshot counted. Each note_written call that finds a difference takes the next
  // number and stamps it on the records concerned.
  WriteOrigins origins;
  AppData written = ws({p1}, {task("t1", "Buy oat milk"), task("old", "Old")});
  EXPECT_TRUE(note_written(origins, written));
  written.tasks.push_back(task("mid", "Mid"));
  EXPECT_TRUE(note_written(origins, written));
  written.tasks.push_back(task("new", "New"));
  // Index 1 is "old", after t1. The rename goes into the same snapshot as the new task, so both
  // carry the number 3.
  written.tasks[1].title = "Old, renamed";
  EXPECT_TRUE(note_written(origins, written));
  EXPECT_FALSE(note_written(origins, written));  // the same records again
  // Still 3 after four calls, because the repeated one found nothing new and used up no number.
  EXPECT_EQ(origins.last, 3u);
  // Two numbers are kept per record: when it first appeared, which proves what the other device
  // saw, and when its present content was written, which tells whether that content was seen.
  EXPECT_EQ(origins.tasks.at("old").first, 1u);
  EXPECT_EQ(origins.tasks.at("old").changed, 3u);

  // The titles are listed in the order of the written workspace, not of the incoming one.
  struct Case {
    std::string name;
    AppData incoming;
    std::vector<std::string> base_titles;
  };
  // Only the latest content of a record is at hand. In the second row "old" proves snapshot 1, but
  // its present title dates from snapshot 3 and it has no shared form to fall back on, so it is
  // left out; t1 dates from 1 and is in. In the third row mid proves snapshot 2 and brings t1 with
  // it. In the last row new proves 3, so all four are in, although the other device has since
  // dropped three of them.
  const Case cases[] = {
      {"took nothing of the desk's", ws({p1}, {task("t1", "Buy milk")}), {"Buy milk"}},
      {"took snapshot 1", ws({p1}, {task("t1", "Buy oat milk"), task("old", "Old")}), {"Buy oat milk"}},
      {"took snapshot 2, removed what it had", ws({p1}, {task("mid", "Mid")}), {"Buy oat milk", "Mid"}},
      {"took snapshot 3", ws({p1}, {task("new", "New")}), {"Buy oat milk", "Old, renamed", "Mid", "New"}},
  };
  for (const Case& c : cases) {
    // A record too new to have been seen falls back to its shared form, which is why the first row
    // gives "Buy milk" rather than the title written later.
    const AppData base = seen_by_other(written, &shared, origins, c.incoming);
    std::vector<std::string> titles;
    for (const Task& t : base.tasks) titles.push_back(t.title);
    EXPECT_EQ(titles, c.base_titles) << c.name;
    EXPECT_EQ(base.projects, written.projects) << c.name;  // in the shared state
  }
  // A record never noted as written here is not taken as seen there.
  EXPECT_EQ(seen_by_other(written, nullptr, WriteOrigins{}, written), AppData{});
  // Removed records are forgotten; a record written again later starts anew.
  written.tasks.pop_back();
  // The removed task is "new", the last one pushed. A removal with no other change still counts as
  // a difference, so the call returns true.
  EXPECT_TRUE(note_written(origins, written));
  EXPECT_FALSE(origins.tasks.contains("new"));
}

// Each local task follows the one before it, so placing them is a chain of 20000 links that hangs
// on "first".
TEST(SyncMerge, LongRunsOfAdditionsKeepTheirOrder) {
  AppData local = ws({p1}, {task("first", "First")});
  for (int i = 0; i < 20000; ++i) local.tasks.push_back(task("mine-" + std::to_string(i), "M"));
  const AppData incoming = ws({p1}, {task("first", "First")});
  // The incoming workspace is also the base, so nothing changed there and the result must equal
  // the local list exactly, order included.
  const MergeResult result = merge_workspaces(&incoming, local, incoming, "desk");
  EXPECT_EQ(result.data, local);
}

}  // namespace
}  // namespace tickwell::storage
