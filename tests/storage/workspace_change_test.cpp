/*
 * Checks that saving a partial change (records to put, ids to remove, placements) leaves the same
 * rows as editing a plain list by hand and storing it whole. The tests that store something start
 * from a fresh data directory filled by save_data, send the change through save_changes and read
 * the rows back from the database. Where a sync folder is involved it is set after that first
 * save; a later change only marks the snapshot as due, and refresh_pending_snapshot writes it from
 * the stored rows. Refused changes must leave rows, inbox records, backups and snapshot untouched.
 * The last test covers the reader that turns JSON into a change.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "sample_data.hpp"
#include "storage/backups.hpp"
#include "storage/database.hpp"
#include "storage/inbox_taken.hpp"
#include "storage/metadata.hpp"
#include "storage/records_json.hpp"
#include "storage/snapshot_refresh.hpp"
#include "storage/sync_folder.hpp"
#include "storage/workspace.hpp"
#include "storage/workspace_change.hpp"
#include "temp_dir.hpp"

namespace tickwell::storage {
namespace {

namespace fs = std::filesystem;
using test::sample_workspace;
using test::TestContext;

// Takes the same road as a change sent by the page: strict parsing, then the reader that
// ChangeReading tests. The checks are EXPECT because fatal ones need a function that returns void.
// A change that can't be read fails the test and comes back empty.
WorkspaceChange change_from(const std::string& text) {
  auto document = parse_json_strict(text);
  EXPECT_TRUE(document) << document.error();
  auto change = workspace_change_from_json(*document);
  EXPECT_TRUE(change) << change.error();
  return change ? *change : WorkspaceChange{};
}

// Reads the rows through open_database instead of relying on anything save_changes returned, so
// the comparison is with what was really stored.
AppData stored(const TestContext& t) {
  auto db = open_database(t.context);
  EXPECT_TRUE(db) << db.error();
  auto data = read_data(db->get());
  EXPECT_TRUE(data) << data.error();
  return data ? *data : AppData{};
}

// Binary mode keeps line endings as they are, so snapshots are compared byte for byte. A file that
// can't be opened gives an empty string.
std::string file_text(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// Sorted because directory iteration has no fixed order, and two listings are compared as vectors.
// The error code makes a folder that can't be opened give an empty list instead of an exception.
std::vector<std::string> folder_listing(const fs::path& folder) {
  std::vector<std::string> names;
  std::error_code ec;
  for (const auto& entry : fs::directory_iterator(folder, ec)) names.push_back(entry.path().filename().string());
  std::ranges::sort(names);
  return names;
}

// The same record as new_task() builds; the two must be changed together. It has no completedAt
// key, which reads as not set.
const std::string kNewTask =
    R"({"id":"task-9","projectId":"project-a","title":"New","note":"","dueDate":"","priority":"medium",)"
    R"("completed":false,"createdAt":"2024-02-01T00:00:00.000Z"})";
// Has no "notes" key; the cases that use it expect empty notes in the stored project.
const std::string kNewProject =
    R"({"id":"project-c","name":"Garden","description":"","color":"#aa3355","createdAt":"2024-03-01T00:00:00.000Z"})";
// The times are not real dates. They are expected back exactly as given, since the store treats
// them as plain text.
const std::string kNewNote =
    R"({"id":"note-3","projectId":"project-b","title":"Ideas","body":"x","createdAt":"t1","updatedAt":"t2"})";

// A taken inbox request, as the record keeps it.
InboxEntry request(std::string id) {
  // This id is the request's own. The key that save_changes takes is a separate value, set beside
  // the entry in the TakenRecord.
  InboxEntry entry;
  entry.id = std::move(id);
  entry.action = "create";
  return entry;
}

// Filled by position, so the values depend on the order of the fields in Task. The last two,
// reminder and repeat rule, are left out and stay unset.
Task new_task() {
  return {"task-9", "project-a", "New", "", "", "medium", false, "2024-02-01T00:00:00.000Z", std::nullopt};
}

// The callback edits a copy of the sample workspace by index, so its numbers refer to the order of
// the sample lists.
struct ChangeCase {
  std::string name;
  std::string change;
  std::function<void(AppData&)> expect;  // the result, from the sample workspace
};

class ChangeApplies : public ::testing::TestWithParam<ChangeCase> {};

// The change goes to the database and the callback to a plain copy of the sample, and both must
// end equal, order included.
TEST_P(ChangeApplies, StoresWhatSaveDataWouldStoreForTheResult) {
  const ChangeCase& c = GetParam();
  TestContext t;
  ASSERT_TRUE(save_data(t.context, sample_workspace()));
  auto saved = save_changes(t.context, change_from(c.change));
  ASSERT_TRUE(saved) << saved.error();

  AppData expected = sample_workspace();
  c.expect(expected);
  EXPECT_EQ(stored(t), expected);

  // The same result through a whole-workspace save reads back the same.
  TestContext whole;
  // Uses a second data directory, so rows left by the partial change can't influence the whole
  // save.
  ASSERT_TRUE(save_data(whole.context, expected));
  EXPECT_EQ(stored(whole), stored(t));
}

// The sample lists are not in id order: projects b, a; tasks 3, 1, 2; notes 2, 1. A put replaces
// the whole record where it stands, or appends it if the id is new. Removing an unknown id is
// ignored. Placements run last and in the order given, each on the list as the one before left it:
// with tasks 3, 1, 2, placing 3 after 2 gives 1, 2, 3, and then 2 first gives 2, 1, 3. A part that
// is empty, null or absent changes nothing.
INSTANTIATE_TEST_SUITE_P(
    EveryKindAndPart, ChangeApplies,
    ::testing::Values(
        ChangeCase{"ProjectAddedAtTheEnd", R"({"projects":{"put":[)" + kNewProject + "]}}",
                   [](AppData& d) { d.projects.push_back({"project-c", "Garden", "", "", "#aa3355", "2024-03-01T00:00:00.000Z"}); }},
        ChangeCase{"ProjectReplacedInPlace",
                   R"({"projects":{"put":[{"id":"project-b","name":"Job","description":"d","notes":"","color":"#000000","createdAt":"c"}]}})",
                   [](AppData& d) { d.projects[0] = {"project-b", "Job", "d", "", "#000000", "c"}; }},
        ChangeCase{"ProjectRemovedWithItsTasksAndNotes",
                   R"({"tasks":{"remove":["task-3"]},"notes":{"remove":["note-1"]},"projects":{"remove":["project-a"]}})",
                   [](AppData& d) {
                     // project-a is at index 1, its only task at 0 and its only note at 1. The
                     // change has to name all three, because removing a project doesn't take its
                     // contents along.
                     d.projects.erase(d.projects.begin() + 1);
                     d.tasks.erase(d.tasks.begin());
                     d.notes.erase(d.notes.begin() + 1);
                   }},
        ChangeCase{"ProjectPlacedFirst", R"({"projects":{"place":[{"id":"project-a","after":null}]}})",
                   [](AppData& d) { std::swap(d.projects[0], d.projects[1]); }},
        ChangeCase{"NewProjectPlacedFirstTakesNewTasks",
                   R"({"projects":{"put":[)" + kNewProject + R"(],"place":[{"id":"project-c","after":null}]},)" +
                       R"("tasks":{"put":[{"id":"task-1","projectId":"project-c","title":"Send report","note":"Quarterly",)" +
                       R"("dueDate":"2024-02-01","priority":"high","completed":true,"createdAt":"2024-01-02T11:00:00.000Z",)" +
                       R"("completedAt":"2024-01-05T12:00:00.000Z"}]}})",
                   [](AppData& d) {
                     // The new project and the task that moves into it arrive in one change, so
                     // the task's project has to be known by the time the task is checked. The
                     // task changes its project but keeps its position in the list.
                     d.projects.insert(d.projects.begin(), {"project-c", "Garden", "", "", "#aa3355", "2024-03-01T00:00:00.000Z"});
                     d.tasks[1].project_id = "project-c";
                   }},
        ChangeCase{"TaskAddedAtTheEnd", R"({"tasks":{"put":[)" + kNewTask + "]}}",
                   [](AppData& d) { d.tasks.push_back(new_task()); }},
        ChangeCase{"TaskAddedAtTheFront",
                   R"({"tasks":{"put":[)" + kNewTask + R"(],"place":[{"id":"task-9","after":null}]}})",
                   [](AppData& d) { d.tasks.insert(d.tasks.begin(), new_task()); }},
        ChangeCase{"TaskCrossedOffInPlace",
                   R"({"tasks":{"put":[{"id":"task-2","projectId":"project-b","title":"Book room","note":"",)"
                   R"("dueDate":"2024-02-03","priority":"medium","completed":true,"createdAt":"2024-01-02T12:00:00.000Z",)"
                   R"("completedAt":"2024-02-02T00:00:00.000Z"}]}})",
                   [](AppData& d) {
                     // task-2 is at index 2 and stays there, because a put without a placement
                     // doesn't move a known record.
                     d.tasks[2].completed = true;
                     d.tasks[2].completed_at = "2024-02-02T00:00:00.000Z";
                   }},
        ChangeCase{"TaskCrossedOffWithItsNextOccurrenceAfterIt",
                   R"({"tasks":{"put":[{"id":"task-2","projectId":"project-b","title":"Book room","note":"",)"
                   R"("dueDate":"2024-02-03","priority":"medium","completed":true,"createdAt":"2024-01-02T12:00:00.000Z",)"
                   R"("completedAt":"2024-02-02T00:00:00.000Z","remindAt":"2024-02-03T09:00","repeat":"weekly"},)"
                   R"({"id":"task-4","projectId":"project-b","title":"Book room","note":"","dueDate":"2024-02-10",)"
                   R"("priority":"medium","completed":false,"createdAt":"2024-02-02T00:00:00.000Z","completedAt":null,)"
                   R"("remindAt":"2024-02-10T09:00","repeat":"weekly"}],"place":[{"id":"task-4","after":"task-2"}]}})",
                   [](AppData& d) {
                     // The put carries the reminder and the rule as well, so all four fields
                     // change in one go.
                     d.tasks[2].completed = true;
                     d.tasks[2].completed_at = "2024-02-02T00:00:00.000Z";
                     d.tasks[2].remind_at = "2024-02-03T09:00";
                     d.tasks[2].repeat = "weekly";
                     // task-2 is the last task of the sample, so placing task-4 after it is the
                     // same as appending it. The two trailing values are the reminder and the
                     // rule, which new_task() leaves out.
                     d.tasks.push_back({"task-4", "project-b", "Book room", "", "2024-02-10", "medium", false,
                                        "2024-02-02T00:00:00.000Z", std::nullopt, "2024-02-10T09:00", "weekly"});
                   }},
        ChangeCase{"TaskReopenedLosesCompletedAt",
                   R"({"tasks":{"put":[{"id":"task-1","projectId":"project-b","title":"Send report","note":"Quarterly",)"
                   R"("dueDate":"2024-02-01","priority":"high","completed":false,"createdAt":"2024-01-02T11:00:00.000Z"}]}})",
                   [](AppData& d) {
                     // The put has no completedAt. A missing optional key clears the stored value
                     // instead of keeping it, since a put stands for the whole record.
                     d.tasks[1].completed = false;
                     d.tasks[1].completed_at = std::nullopt;
                   }},
        ChangeCase{"TaskRemovedAndUnknownIdIgnored", R"({"tasks":{"remove":["task-1","task-404"]}})",
                   [](AppData& d) { d.tasks.erase(d.tasks.begin() + 1); }},
        ChangeCase{"TaskMovedBetweenTwo", R"({"tasks":{"place":[{"id":"task-2","after":"task-3"}]}})",
                   [](AppData& d) { std::swap(d.tasks[1], d.tasks[2]); }},
        ChangeCase{"TaskMovedToTheEndThenFirst",
                   R"({"tasks":{"place":[{"id":"task-3","after":"task-2"},{"id":"task-2","after":null}]}})",
                   [](AppData& d) { d.tasks = {d.tasks[2], d.tasks[1], d.tasks[0]}; }},
        ChangeCase{"TaskPlacedAfterItselfStays", R"({"tasks":{"place":[{"id":"task-1","after":"task-1"}]}})",
                   [](AppData&) {}},
        ChangeCase{"NoteAddedReplacedRemovedAndPlaced",
                   R"({"notes":{"put":[)" + kNewNote +
                       R"(,{"id":"note-1","projectId":"project-a","title":"T","body":"B","createdAt":"c","updatedAt":"u"}],)"
                       R"("remove":["note-2"],"place":[{"id":"note-3","after":null}]}})",
                   [](AppData& d) {
                     // The sample holds notes 2, 1. Replacing note-1 in place, appending note-3
                     // and removing note-2 leaves 1, 3, and the placement then brings note-3 to
                     // the front.
                     d.notes = {{"note-3", "project-b", "Ideas", "x", "t1", "t2"}, {"note-1", "project-a", "T", "B", "c", "u"}};
                   }},
        ChangeCase{"EmptyChange", R"({})", [](AppData&) {}},
        ChangeCase{"EmptyParts", R"({"projects":{},"tasks":{"put":[],"remove":[],"place":[]},"notes":null})",
                   [](AppData&) {}}),
    [](const auto& info) { return info.param.name; });

// The error is compared as a whole, so its wording, its prefix and the record it names are all
// part of the contract.
struct RefusalCase {
  std::string name;
  std::string change;
  std::string error;
};

class ChangeRefused : public ::testing::TestWithParam<RefusalCase> {};

// A refused change stores nothing: rows, inbox records, backups, snapshot.
TEST_P(ChangeRefused, LeavesEverythingAsItWas) {
  // Sets up everything a save could touch, notes its state, tries the change and then checks each
  // part again.
  const RefusalCase& c = GetParam();
  TestContext t;
  const fs::path sync = t.dir.path / "sync";
  fs::create_directories(sync);
  ASSERT_TRUE(save_data(t.context, sample_workspace()));
  ASSERT_TRUE(set_sync_folder(t.context, sync.string()));
  {
    // The braces end this database handle before the change is tried.
    auto db = open_database(t.context);
    ASSERT_TRUE(db);
    const TakenRecord record{{"key-1", request("r")}, "r.json"};
    ASSERT_TRUE(record_taken_requests(db->get(), std::span(&record, 1), 1));
  }
  const std::string snapshot = file_text(snapshot_path(sync));
  const auto backups = folder_listing(t.data_dir() / "backups");
  // Starts from a clean mark; otherwise the same check after the refusal couldn't tell an old mark
  // from a new one.
  ASSERT_FALSE(is_snapshot_pending(t.context));
  t.advance(7200);  // a backup would be due

  // A successful save would take key-1 off the record, as ChangeInbox shows. Passing it here
  // proves that a refused one leaves the request recorded.
  const std::vector<std::string> keys{"key-1"};
  auto saved = save_changes(t.context, change_from(c.change), keys);
  ASSERT_FALSE(saved);
  EXPECT_EQ(saved.error(), c.error);

  EXPECT_EQ(stored(t), sample_workspace());
  auto db = open_database(t.context);
  ASSERT_TRUE(db);
  EXPECT_EQ(read_taken_requests(db->get())->size(), 1u);
  EXPECT_EQ(folder_listing(t.data_dir() / "backups"), backups);
  EXPECT_FALSE(is_snapshot_pending(t.context));
  // With nothing due the refresh must not write, so the snapshot text has to stay exactly the
  // same.
  refresh_pending_snapshot(t.context);
  EXPECT_EQ(file_text(snapshot_path(sync)), snapshot);
}

// The rules are checked on the outcome of the whole change. One case removes task-3 and note-1,
// all that project-a held, yet is refused because the same change puts task-1 into project-a.
// Removals come before placements, so a record removed in the change can't serve as an anchor, and
// anchors are looked up only among records of the same kind. The wrong priority is caught by the
// table's own CHECK constraint, so that refusal also shows that a failure while storing leaves
// nothing behind.
INSTANTIATE_TEST_SUITE_P(
    BrokenRules, ChangeRefused,
    ::testing::Values(
        RefusalCase{"SameIdTwiceInOnePut", R"({"tasks":{"put":[)" + kNewTask + "," + kNewTask + "]}}",
                    "Could not save the changes: task 'task-9' is put twice"},
        RefusalCase{"SameIdPutAndRemoved", R"({"notes":{"put":[)" + kNewNote + R"(],"remove":["note-3"]}})",
                    "Could not save the changes: note 'note-3' is both put and removed"},
        RefusalCase{"TaskOfAMissingProject",
                    R"({"tasks":{"put":[{"id":"task-9","projectId":"nowhere","title":"New","note":"","dueDate":"",)"
                    R"("priority":"low","completed":false,"createdAt":"c"}]}})",
                    "Could not save task 'New': its project 'nowhere' is not in the workspace (in task 'task-9')"},
        RefusalCase{"NoteOfAMissingProject",
                    R"({"notes":{"put":[{"id":"note-9","projectId":"nowhere","title":"N","body":"","createdAt":"c","updatedAt":"u"}]}})",
                    "Could not save a project note: its project 'nowhere' is not in the workspace (in note 'note-9' \"N\")"},
        RefusalCase{"ProjectRemovedWithTasksLeft", R"({"projects":{"remove":["project-b"]}})",
                    "Could not save the changes: project 'project-b' is removed while tasks or notes of it remain"},
        RefusalCase{"ProjectRemovedWhileATaskMovesIntoIt",
                    R"({"tasks":{"remove":["task-3"],"put":[{"id":"task-1","projectId":"project-a","title":"Send report",)"
                    R"("note":"","dueDate":"","priority":"high","completed":false,"createdAt":"c"}]},)"
                    R"("notes":{"remove":["note-1"]},"projects":{"remove":["project-a"]}})",
                    "Could not save the changes: project 'project-a' is removed while tasks or notes of it remain"},
        RefusalCase{"PriorityOutsideTheThree",
                    R"({"tasks":{"put":[{"id":"task-9","projectId":"project-a","title":"New","note":"","dueDate":"",)"
                    R"("priority":"urgent","completed":false,"createdAt":"c"}]}})",
                    "Could not save task 'New': CHECK constraint failed: priority IN ('low', 'medium', 'high') (in task 'task-9')"},
        RefusalCase{"PlacingAMissingRecord", R"({"tasks":{"place":[{"id":"task-404","after":null}]}})",
                    "Could not save the changes: cannot place task 'task-404': it is not in the tasks"},
        RefusalCase{"PlacingAfterARemovedRecord",
                    R"({"tasks":{"remove":["task-3"],"place":[{"id":"task-1","after":"task-3"}]}})",
                    "Could not save the changes: cannot place task 'task-1' after 'task-3': it is not in the tasks"},
        RefusalCase{"AProjectPlacedInTheTaskList", R"({"tasks":{"place":[{"id":"task-1","after":"project-a"}]}})",
                    "Could not save the changes: cannot place task 'task-1' after 'project-a': it is not in the tasks"}),
    [](const auto& info) { return info.param.name; });

// The order the page sees after many changes: adds at the front and the end,
// moves anywhere, removals, checked against the same operations on a plain
// list. Gaps between positions run out along the way, so lists get renumbered.
TEST(ChangeSequence, KeepsTheOrderOfAPlainListThroughManyMoves) {
  TestContext t;
  AppData model;
  model.projects = {{"p", "P", "", "", "#000000", "c"}};
  // The ids run from t0 to t19. Tasks added later count from 100, so an id is never used twice.
  for (int i = 0; i < 20; ++i) {
    model.tasks.push_back({"t" + std::to_string(i), "p", "T", "", "", "low", false, "c", std::nullopt});
  }
  ASSERT_TRUE(save_data(t.context, model));

  // A fixed seed makes a failing step repeatable. The standard defines the output of mt19937, and
  // plain remainders are used instead of a distribution, whose results may differ between
  // libraries.
  std::mt19937 random(19);
  int next_id = 100;
  // Only asked for ids that are in the list; for an unknown one it would give the size of the
  // list.
  const auto index_of = [&](const std::string& id) {
    return std::ranges::find(model.tasks, id, &Task::id) - model.tasks.begin();
  };
  for (int step = 0; step < 300; ++step) {
    WorkspaceChange change;
    // Kinds 3 and 4 both move tasks, and differ only in how the target is chosen.
    const int kind = static_cast<int>(random() % 5);
    // Adding when fewer than three tasks are left means the other branches never meet an empty
    // list. A move takes one task out first and still finds at least two others.
    if (kind == 0 || model.tasks.size() < 3) {  // the composer: a new task first
      Task task{"t" + std::to_string(next_id++), "p", "New", "", "", "high", false, "c", std::nullopt};
      change.tasks.put.push_back(task);
      // Without this placement the new task would be appended, which is what kind 1 tests.
      change.tasks.place.push_back({task.id, std::nullopt});
      model.tasks.insert(model.tasks.begin(), task);
    } else if (kind == 1) {  // a new task at the end
      Task task{"t" + std::to_string(next_id++), "p", "Last", "", "", "low", false, "c", std::nullopt};
      change.tasks.put.push_back(task);
      model.tasks.push_back(task);
    } else if (kind == 2) {  // one removed
      // A single remainder picks the task, and its id is read before the erase makes the index
      // refer to its neighbour.
      const auto at = random() % model.tasks.size();
      change.tasks.remove.push_back(model.tasks[at].id);
      model.tasks.erase(model.tasks.begin() + static_cast<std::ptrdiff_t>(at));
    } else {  // moves, always into the same narrow spot now and then
      const int moves = 1 + static_cast<int>(random() % 3);
      for (int m = 0; m < moves; ++m) {
        const auto from = random() % model.tasks.size();
        Task moved = model.tasks[from];
        // The task is taken out before the target is picked, so it can't be placed after itself,
        // and the indexes below count the list without it.
        model.tasks.erase(model.tasks.begin() + static_cast<std::ptrdiff_t>(from));
        // The narrow spot: just after the first, again and again.
        std::optional<std::string> after;
        // Inserting after the first task puts each one between the same two neighbours' positions,
        // which uses up the gap there quickest.
        if (kind == 4) {
          after = model.tasks[0].id;
        } else if (const auto k = random() % (model.tasks.size() + 1); k < model.tasks.size()) {
          // k can also equal the size; then the target stays unset and the task goes first. Each
          // place in the list is therefore possible, the front included.
          after = model.tasks[k].id;
        }
        const Placement placement{moved.id, after};
        // A target at index 2 gives 3, the slot right behind it; no target gives 0, the front.
        const auto insert_at = placement.after ? index_of(*placement.after) + 1 : 0;
        model.tasks.insert(model.tasks.begin() + insert_at, moved);
        // Up to three moves go into one change. Each target was chosen on the list as the moves
        // before it left it, so the result is right only if the store applies them one after
        // another in this order.
        change.tasks.place.push_back(placement);
      }
    }
    auto saved = save_changes(t.context, change);
    ASSERT_TRUE(saved) << saved.error();
    // Checked after every step and fatal, so the first step that goes wrong is the one reported,
    // not a later consequence of it.
    ASSERT_EQ(stored(t), model) << "after step " << step;
  }
}

TEST(ChangeSnapshot, ACommittedChangeMarksTheSnapshotDueAndTheRefreshWritesTheStoredRows) {
  TestContext t;
  const fs::path sync = t.dir.path / "sync";
  fs::create_directories(sync);
  ASSERT_TRUE(save_data(t.context, sample_workspace()));
  ASSERT_TRUE(set_sync_folder(t.context, sync.string()));
  // Read after the folder is set and before the change, to show below that saving alone doesn't
  // touch the file.
  const std::string before = file_text(snapshot_path(sync));

  ASSERT_TRUE(save_changes(t.context, change_from(R"({"tasks":{"remove":["task-1"]}})")));
  EXPECT_TRUE(is_snapshot_pending(t.context));
  EXPECT_EQ(file_text(snapshot_path(sync)), before);  // not written within the change

  // Moves the clock from 1,700,000,000 to 1,700,000,010, the time expected below as
  // sync_last_seen. The mark therefore comes from the refresh, not from the earlier save.
  t.advance(10);
  refresh_pending_snapshot(t.context);
  EXPECT_FALSE(is_snapshot_pending(t.context));
  auto snapshot = parse_json_strict(file_text(snapshot_path(sync)));
  ASSERT_TRUE(snapshot);
  // The snapshot is compared with the rows as they are now, after task-1 was removed.
  EXPECT_EQ(app_data_from_json(*snapshot).value(), stored(t));
  EXPECT_EQ(read_meta(t.context, "sync_last_seen"), std::to_string(1'700'000'010));

  // An empty change stores nothing and leaves nothing due.
  ASSERT_TRUE(save_changes(t.context, WorkspaceChange{}));
  EXPECT_FALSE(is_snapshot_pending(t.context));
}

TEST(ChangeSnapshot, AWholeSaveLeftDueIsWrittenByTheNextRefresh) {
  TestContext t;
  const fs::path sync = t.dir.path / "sync";
  fs::create_directories(sync);
  ASSERT_TRUE(save_data(t.context, sample_workspace()));
  ASSERT_TRUE(set_sync_folder(t.context, sync.string()));

  // As a crash would leave it: the save committed, the snapshot not written.
  AppData changed = sample_workspace();
  changed.tasks.pop_back();
  // store_data commits the rows and leaves the snapshot due, which is the state between the two
  // halves of a whole save.
  ASSERT_TRUE(store_data(t.context, changed));
  EXPECT_TRUE(is_snapshot_pending(t.context));
  // Only the data directory and the clock are handed over. The new context can learn that a
  // snapshot is due, and where it goes, only from what was stored on disk.
  Context restarted{.data_dir = t.context.data_dir, .clock = t.context.clock};
  refresh_pending_snapshot(restarted);
  EXPECT_FALSE(is_snapshot_pending(restarted));
  auto snapshot = parse_json_strict(file_text(snapshot_path(sync)));
  ASSERT_TRUE(snapshot);
  EXPECT_EQ(app_data_from_json(*snapshot).value(), changed);
}

TEST(ChangeBackup, TakenFromTheStoredRowsAtMostEveryHalfHour) {
  TestContext t;
  ASSERT_TRUE(save_data(t.context, sample_workspace()));  // the first backup
  const fs::path folder = t.data_dir() / "backups";
  ASSERT_EQ(list_backups(folder).size(), 1u);

  // 600 seconds after the first backup is less than the 1800 needed, so the next change is saved
  // without one.
  t.advance(600);
  ASSERT_TRUE(save_changes(t.context, change_from(R"({"tasks":{"remove":["task-1"]}})")));
  EXPECT_EQ(list_backups(folder).size(), 1u);

  t.advance(1200);  // 30 minutes after the first
  // 600 and 1200 make exactly 1800 seconds, so the limit itself already counts as due. The change
  // in between took no backup and didn't restart the wait.
  ASSERT_TRUE(save_changes(t.context, change_from(R"({"tasks":{"remove":["task-2"]}})")));
  const auto backups = list_backups(folder);
  // Fatal, because the last entry is read next. That entry is the new backup, and it must already
  // hold the change that caused it.
  ASSERT_EQ(backups.size(), 2u);
  auto backup = parse_json_strict(file_text(backups.back().path));
  ASSERT_TRUE(backup);
  EXPECT_EQ(app_data_from_json(*backup).value(), stored(t));
  // The sample has three tasks and both removals were stored, which leaves one.
  EXPECT_EQ(stored(t).tasks.size(), 1u);
}

TEST(ChangeInbox, AnEmptyChangeStillTakesTheRequestsOffTheRecord) {
  TestContext t;
  ASSERT_TRUE(save_data(t.context, sample_workspace()));
  {
    // Both requests are recorded first and the handle is closed before the save.
    auto db = open_database(t.context);
    ASSERT_TRUE(db);
    const std::vector<TakenRecord> records{{{"key-1", request("a")}, "a.json"},
                                           {{"key-2", request("b")}, "b.json"}};
    ASSERT_TRUE(record_taken_requests(db->get(), records, 1));
  }
  // One key is on the record and one is not. The unknown key must be passed over without failing
  // the save or taking key-1 along.
  const std::vector<std::string> keys{"key-2", "unknown"};
  ASSERT_TRUE(save_changes(t.context, WorkspaceChange{}, keys));
  auto db = open_database(t.context);
  auto left = read_taken_requests(db->get());
  ASSERT_TRUE(left);
  ASSERT_EQ(left->size(), 1u);
  EXPECT_EQ(left->front().key, "key-1");
  EXPECT_EQ(stored(t), sample_workspace());
}

// What the page may send wrongly is refused while reading, naming the place.
TEST(ChangeReading, RefusesMalformedParts) {
  // Each message gives the path down to the index, such as 'tasks.put[0].projectId', and names the
  // record once its id can be read, with its title or name if that is present too. A placement
  // must state "after" even to go first: null means the front, while a missing key is refused.
  // Numbers don't pass as true or false, and an array doesn't pass as an empty part.
  const std::vector<std::pair<std::string, std::string>> cases{
      {R"([])", "the change must be an object"},
      {R"({"tasks":[]})", "'tasks' must be an object"},
      {R"({"tasks":{"put":{}}})", "'tasks.put' must be an array"},
      {R"({"tasks":{"put":[{"id":"x"}]}})", "missing key 'tasks.put[0].projectId' (in task 'x')"},
      {R"({"projects":{"put":[{"id":"p","name":"N","description":"","color":"#0","createdAt":1}]}})",
       "'projects.put[0].createdAt' must be a string (in project 'p' \"N\")"},
      {R"({"tasks":{"remove":[1]}})", "'tasks.remove[0]' must be a string"},
      {R"({"notes":{"place":[{"id":"n"}]}})", "missing key 'notes.place[0].after'"},
      {R"({"notes":{"place":[{"id":"n","after":3}]}})", "'notes.place[0].after' must be a string or null"},
      {R"({"tasks":{"put":[{"id":"t","projectId":"p","title":"T","note":"","dueDate":"","priority":"low",)"
       R"("completed":1,"createdAt":"c"}]}})",
       "'tasks.put[0].completed' must be true or false (in task 't' \"T\")"},
  };
  for (const auto& [text, error] : cases) {
    auto document = parse_json_strict(text);
    // The text itself must parse, so the refusal below comes from the change reader and not from
    // the JSON parser.
    ASSERT_TRUE(document) << text;
    auto change = workspace_change_from_json(*document);
    ASSERT_FALSE(change) << text;
    // These messages lack the "Could not save" opening of the refusals above, because the change
    // is turned down before save_changes is reached.
    EXPECT_EQ(change.error(), error) << text;
  }
}

}  // namespace
}  // namespace tickwell::storage
