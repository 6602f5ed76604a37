// The sync folder's snapshot: its exact form, when it is rewritten, what the
// state reports, and loading another device's snapshot.
#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sqlite3.h>

#include "storage/backups.hpp"
#include "storage/metadata.hpp"
#include "storage/records_json.hpp"
#include "storage/snapshot_text.hpp"
#include "storage/sample_workspace.hpp"
#include "storage/sync_conflicts.hpp"
#include "storage/sync_folder.hpp"
#include "storage/temp_dir.hpp"
#include "storage/workspace.hpp"

namespace tickwell::storage {
namespace {

namespace fs = std::filesystem;
using test::names_in;
using test::read_text;
using test::small_workspace;
using test::write_text;

constexpr std::string_view kSmallSnapshot = R"({
  "device": "desk",
  "notes": [
    {
      "body": "# Ideas",
      "createdAt": "2024-01-05T00:00:00.000Z",
      "id": "n1",
      "projectId": "p1",
      "title": "Plan",
      "updatedAt": "2024-01-06T00:00:00.000Z"
    }
  ],
  "projects": [
    {
      "color": "#aabbcc",
      "createdAt": "2024-01-01T00:00:00.000Z",
      "description": "Chores",
      "id": "p1",
      "name": "Home",
      "notes": ""
    }
  ],
  "savedAt": 1700000000,
  "tasks": [
    {
      "completed": false,
      "completedAt": null,
      "createdAt": "2024-01-02T00:00:00.000Z",
      "dueDate": "2024-02-01",
      "id": "t1",
      "note": "",
      "priority": "low",
      "projectId": "p1",
      "remindAt": null,
      "repeat": null,
      "title": "Buy milk"
    },
    {
      "completed": true,
      "completedAt": "2024-01-04T00:00:00.000Z",
      "createdAt": "2024-01-03T00:00:00.000Z",
      "dueDate": "",
      "id": "t2",
      "note": "hinge",
      "priority": "high",
      "projectId": "p1",
      "remindAt": null,
      "repeat": null,
      "title": "Fix door"
    }
  ]
})";

// Sets or removes environment variables for one scope and restores them after.
struct ScopedEnv {
  std::vector<std::pair<std::string, std::optional<std::string>>> saved;

  void set(const std::string& name, const std::optional<std::string>& value) {
    const char* old = std::getenv(name.c_str());
    saved.emplace_back(name, old ? std::optional<std::string>(old) : std::nullopt);
    if (value) {
      ::setenv(name.c_str(), value->c_str(), 1);
    } else {
      ::unsetenv(name.c_str());
    }
  }
  ~ScopedEnv() {
    for (auto it = saved.rbegin(); it != saved.rend(); ++it) {
      if (it->second) {
        ::setenv(it->first.c_str(), it->second->c_str(), 1);
      } else {
        ::unsetenv(it->first.c_str());
      }
    }
  }
};

// A workspace of one project and one task, different from small_workspace().
AppData other_workspace() {
  AppData data;
  data.projects.push_back({.id = "q", .name = "Work", .description = "", .notes = "",
                           .color = "#112233", .created_at = "c"});
  data.tasks.push_back({.id = "u", .project_id = "q", .title = "Call", .note = "", .due_date = "",
                        .priority = "medium", .completed = false, .created_at = "c",
                        .completed_at = std::nullopt});
  return data;
}

// small_workspace() merged with other_workspace(), which shares no record
// with it: both kept, this device's records ahead of the ones that came in.
AppData both_workspaces() {
  AppData data = small_workspace();
  const AppData other = other_workspace();
  data.projects.insert(data.projects.end(), other.projects.begin(), other.projects.end());
  data.tasks.insert(data.tasks.end(), other.tasks.begin(), other.tasks.end());
  return data;
}

// A snapshot file as another device would write it.
std::string snapshot_text(const AppData& data, const std::string& saved_at_json,
                          const std::string& device) {
  SortedJson document(to_json(data));
  document["savedAt"] = SortedJson::parse(saved_at_json);
  document["device"] = device;
  return document.dump(2);
}

struct SyncTest : ::testing::Test {
  test::TestContext t;
  ScopedEnv env;
  fs::path folder = t.dir.path / "Sync";
  fs::path snapshot = folder / "tickwell-workspace.json";

  void SetUp() override {
    env.set("COMPUTERNAME", "desk");
    fs::create_directory(folder);
    ASSERT_TRUE(load_data(t.context, small_workspace()));
  }
  AppData stored() { return *load_data(t.context, std::nullopt); }
  std::optional<std::string> last_seen() { return read_meta(t.context, "sync_last_seen"); }
  std::size_t backup_count() { return list_backups(t.data_dir() / "backups").size(); }
};

TEST_F(SyncTest, ChoosingAFolderWritesTheSnapshotInSortedForm) {
  ASSERT_TRUE(set_sync_folder(t.context, folder.string()));
  EXPECT_EQ(read_text(snapshot), kSmallSnapshot);
  EXPECT_EQ(get_sync_state(t.context),
            (SyncState{.folder = folder.string(), .last_seen = 1'700'000'000,
                       .remote_saved_at = 1'700'000'000, .remote_device = "desk"}));
}

TEST_F(SyncTest, OnlyAnExistingFolderCanBeChosen) {
  write_text(t.dir.path / "plain-file", "x");
  fs::create_symlink(t.dir.path / "nowhere", t.dir.path / "dangling");
  const fs::path with_nul = folder.string() + std::string(1, '\0') + "x";
  for (const fs::path& path : {t.dir.path / "missing", t.dir.path / "plain-file", t.dir.path / "dangling", with_nul}) {
    EXPECT_EQ(set_sync_folder(t.context, path.string()),
              std::unexpected(std::string("That folder could not be found.")))
        << path;
  }
  EXPECT_EQ(get_sync_state(t.context), SyncState{});

  fs::create_directory_symlink(folder, t.dir.path / "link-to-sync");
  ASSERT_TRUE(set_sync_folder(t.context, (t.dir.path / "link-to-sync").string()));
  EXPECT_EQ(get_sync_state(t.context).folder, (t.dir.path / "link-to-sync").string());
  EXPECT_TRUE(fs::exists(snapshot));
}

TEST_F(SyncTest, TurningSyncOffLeavesTheSnapshotAndStopsWriting) {
  ASSERT_TRUE(set_sync_folder(t.context, folder.string()));
  for (const auto& off : {std::optional<std::string>(), std::optional<std::string>("")}) {
    ASSERT_TRUE(set_sync_folder(t.context, off));
    EXPECT_EQ(get_sync_state(t.context),
              (SyncState{.folder = std::nullopt, .last_seen = 1'700'000'000,
                         .remote_saved_at = std::nullopt, .remote_device = std::nullopt}));
  }
  t.advance(60);
  ASSERT_TRUE(save_data(t.context, other_workspace()));
  EXPECT_EQ(read_text(snapshot), kSmallSnapshot);

  // On again with the same folder: refreshed, without an error.
  ASSERT_TRUE(set_sync_folder(t.context, folder.string()));
  EXPECT_EQ(read_snapshot_meta(snapshot).saved_at, 1'700'000'060u);
}

TEST_F(SyncTest, ACurrentSnapshotIsNotRewrittenButNotedAsSeen) {
  ASSERT_TRUE(set_sync_folder(t.context, folder.string()));
  ASSERT_TRUE(write_meta(t.context, "sync_last_seen", "5"));
  t.advance(60);
  ASSERT_TRUE(save_data(t.context, small_workspace()));
  EXPECT_EQ(read_text(snapshot), kSmallSnapshot);
  EXPECT_EQ(last_seen(), "1700000000");
}

TEST_F(SyncTest, ChoosingAFolderWithTheSameWorkspaceKeepsItsSnapshot) {
  write_text(snapshot, snapshot_text(small_workspace(), "1690000000", "laptop"));
  ASSERT_TRUE(set_sync_folder(t.context, folder.string()));
  EXPECT_EQ(read_snapshot_meta(snapshot).device, "laptop");
  EXPECT_EQ(get_sync_state(t.context).last_seen, 1'690'000'000u);
}

TEST_F(SyncTest, AChangeToNotesAloneRefreshesTheSnapshot) {
  ASSERT_TRUE(set_sync_folder(t.context, folder.string()));
  AppData edited = small_workspace();
  edited.notes[0].body = "# Ideas\n\nmore";
  t.advance(60);
  ASSERT_TRUE(save_data(t.context, edited));
  EXPECT_EQ(read_snapshot_meta(snapshot).saved_at, 1'700'000'060u);
  EXPECT_EQ(last_seen(), "1700000060");
  auto document = parse_json_strict(read_text(snapshot));
  ASSERT_TRUE(document);
  EXPECT_EQ((*document)["notes"][0]["body"], "# Ideas\n\nmore");
}

// A task's reminder time and repeat rule go into the snapshot in their sorted
// places and come back unchanged; a snapshot written before they existed
// loads with neither.
TEST_F(SyncTest, ReminderAndRepeatTravelThroughTheSnapshotUnchanged) {
  AppData data = small_workspace();
  data.tasks[0].remind_at = "2024-02-01T09:00";
  data.tasks[0].repeat = "weekly";
  data.tasks[1].repeat = "every 3 months";
  ASSERT_TRUE(save_data(t.context, data));
  ASSERT_TRUE(set_sync_folder(t.context, folder.string()));
  const std::string written = read_text(snapshot);
  EXPECT_NE(written.find("\"projectId\": \"p1\",\n      \"remindAt\": \"2024-02-01T09:00\",\n"
                         "      \"repeat\": \"weekly\",\n      \"title\": \"Buy milk\""),
            std::string::npos)
      << written;

  // Another workspace in between, then the same content back from another
  // device: the merge keeps this device's additions beside it, and the rule
  // and the reminder come in exactly as written.
  const auto task_of = [](const AppData& d, std::string_view id) {
    const auto it = std::find_if(d.tasks.begin(), d.tasks.end(), [&](const Task& t) { return t.id == id; });
    return it == d.tasks.end() ? std::optional<Task>() : std::optional<Task>(*it);
  };
  t.advance(60);
  ASSERT_TRUE(save_data(t.context, other_workspace()));
  std::string theirs = written;
  theirs.replace(theirs.find("\"device\": \"desk\""), 16, "\"device\": \"lap\"");
  write_text(snapshot, theirs);
  auto loaded = load_sync_snapshot(t.context);
  ASSERT_TRUE(loaded) << loaded.error();
  EXPECT_EQ(loaded->data, stored());
  EXPECT_EQ(task_of(stored(), "t1"), data.tasks[0]);
  EXPECT_EQ(task_of(stored(), "t2"), data.tasks[1]);
  // The merge wrote its result as this device's snapshot; a save of the same
  // workspace keeps it as it is.
  const std::string merged = read_text(snapshot);
  EXPECT_EQ(merged, render_snapshot(stored(), 1'700'000'060, "desk"));
  t.advance(60);
  ASSERT_TRUE(save_data(t.context, stored()));
  EXPECT_EQ(read_text(snapshot), merged);
  EXPECT_EQ(render_snapshot(data, 1'700'000'000, "desk"), written);

  // An earlier version's snapshot has neither key: read as none.
  std::string old_text;
  for (std::size_t at = 0, end; at < kSmallSnapshot.size(); at = end + 1) {
    end = kSmallSnapshot.find('\n', at);
    if (end == std::string_view::npos) end = kSmallSnapshot.size();
    const std::string_view line = kSmallSnapshot.substr(at, end - at);
    if (line.find("\"remindAt\"") == std::string_view::npos && line.find("\"repeat\"") == std::string_view::npos) {
      old_text.append(line).append(end < kSmallSnapshot.size() ? "\n" : "");
    }
  }
  ASSERT_EQ(old_text.find("remindAt"), std::string::npos);
  write_text(snapshot, old_text);
  t.advance(60);
  auto old = load_sync_snapshot(t.context);
  ASSERT_TRUE(old) << old.error();
  for (const char* id : {"t1", "t2"}) {
    const auto merged_task = task_of(old->data, id);
    ASSERT_TRUE(merged_task) << id;
    EXPECT_EQ(merged_task->remind_at, std::nullopt) << id;
    EXPECT_EQ(merged_task->repeat, std::nullopt) << id;
  }
}

TEST_F(SyncTest, AnotherDevicesNewerSnapshotIsReported) {
  ASSERT_TRUE(set_sync_folder(t.context, folder.string()));
  write_text(snapshot, snapshot_text(other_workspace(), "1700000100", "laptop"));
  EXPECT_EQ(get_sync_state(t.context),
            (SyncState{.folder = folder.string(), .last_seen = 1'700'000'000,
                       .remote_saved_at = 1'700'000'100, .remote_device = "laptop", .new_to_device = true}));

  fs::remove(snapshot);
  const SyncState gone = get_sync_state(t.context);
  EXPECT_EQ(gone.remote_saved_at, std::nullopt);
  EXPECT_EQ(gone.remote_device, std::nullopt);
  t.advance(5);
  ASSERT_TRUE(save_data(t.context, small_workspace()));
  EXPECT_EQ(read_snapshot_meta(snapshot).saved_at, 1'700'000'005u);
}

// A workspace that never saw this one's records (it holds none of them)
// removes nothing here: both are kept, and the result is the new snapshot.
TEST_F(SyncTest, LoadingTheSnapshotBacksUpThenMergesTheWorkspace) {
  ASSERT_TRUE(set_sync_folder(t.context, folder.string()));
  write_text(snapshot, snapshot_text(other_workspace(), "1700000100", "laptop"));
  t.advance(10);

  auto loaded = load_sync_snapshot(t.context);
  ASSERT_TRUE(loaded) << loaded.error();
  EXPECT_EQ(loaded->data, both_workspaces());
  EXPECT_EQ(stored(), both_workspaces());
  EXPECT_EQ(get_sync_state(t.context).last_seen, 1'700'000'010u);
  EXPECT_EQ(read_snapshot_meta(snapshot).device, "desk");

  const auto backups = list_backups(t.data_dir() / "backups");
  ASSERT_EQ(backups.size(), 1u);
  EXPECT_EQ(backups[0].number, 1'700'000'010u);
  EXPECT_EQ(backups[0].path.filename(), "tickwell-safety-1700000010.json");
  // The answer names that backup, so the page can offer to restore it.
  EXPECT_EQ(loaded->safety_backup, backups[0].path);
  auto backed_up = parse_json_strict(read_text(backups[0].path));
  ASSERT_TRUE(backed_up);
  EXPECT_EQ(app_data_from_json(*backed_up), small_workspace());
}

TEST_F(SyncTest, ASnapshotWithATextTimeLoadsAndIsSeenNow) {
  ASSERT_TRUE(set_sync_folder(t.context, folder.string()));
  // No notes key: read as a workspace without notes.
  write_text(snapshot, R"({"device":"laptop","savedAt":"1700000100",)"
                       R"("projects":[{"id":"q","name":"Work","description":"","color":"#112233","createdAt":"c"}],)"
                       R"("tasks":[{"id":"u","projectId":"q","title":"Call","note":"","dueDate":"",)"
                       R"("priority":"medium","completed":false,"createdAt":"c"}]})");
  EXPECT_EQ(get_sync_state(t.context).remote_saved_at, std::nullopt);
  t.set_clock(1'700'000'777);

  auto loaded = load_sync_snapshot(t.context);
  ASSERT_TRUE(loaded) << loaded.error();
  EXPECT_EQ(loaded->data, both_workspaces());  // its missing notes remove none here
  EXPECT_EQ(last_seen(), "1700000777");
}

TEST_F(SyncTest, ASnapshotThatCantBeLoadedChangesNothing) {
  EXPECT_EQ(load_sync_snapshot(t.context), std::unexpected(std::string("Sync is not set up.")));

  ASSERT_TRUE(set_sync_folder(t.context, folder.string()));
  fs::remove(snapshot);
  EXPECT_EQ(load_sync_snapshot(t.context),
            std::unexpected(std::string("Could not read the snapshot: No such file or directory")));

  const std::string full = snapshot_text(other_workspace(), "1700000100", "laptop");
  for (const std::string& bad : {full.substr(0, full.size() / 2), std::string("[]"),
                                 std::string(R"({"projects":[],"tasks":[],"tasks":[]})"),
                                 std::string("{\"projects\":[],\"tasks\":[],\"device\":\"\xC3\"}")}) {
    write_text(snapshot, bad);
    EXPECT_EQ(load_sync_snapshot(t.context),
              std::unexpected(std::string("That snapshot file isn't readable.")));
  }
  EXPECT_EQ(stored(), small_workspace());
  EXPECT_EQ(backup_count(), 0u);
  EXPECT_EQ(last_seen(), "1700000000");
}

TEST_F(SyncTest, ALoadStillAnswersWhenItsTimeCantBeNoted) {
  ASSERT_TRUE(set_sync_folder(t.context, folder.string()));
  write_text(snapshot, snapshot_text(other_workspace(), "1700000100", "laptop"));
  {
    // A trigger makes exactly the "sync_last_seen" setting fail to save.
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open((t.data_dir() / "tickwell.sqlite3").c_str(), &db), SQLITE_OK);
    const int rc = sqlite3_exec(db,
                                "CREATE TRIGGER refuse_last_seen BEFORE INSERT ON metadata "
                                "WHEN NEW.key = 'sync_last_seen' BEGIN SELECT RAISE(ABORT, 'refused'); END;",
                                nullptr, nullptr, nullptr);
    sqlite3_close(db);
    ASSERT_EQ(rc, SQLITE_OK);
  }
  auto loaded = load_sync_snapshot(t.context);
  ASSERT_TRUE(loaded) << loaded.error();
  EXPECT_EQ(loaded->data, both_workspaces());
  EXPECT_EQ(stored(), both_workspaces());
  // The base, not the time, says that snapshot is merged here.
  EXPECT_FALSE(get_sync_state(t.context).new_to_device);
}

TEST_F(SyncTest, SnapshotFailuresAreSilent) {
  ASSERT_TRUE(set_sync_folder(t.context, folder.string()));

  // The snapshot's name taken by a folder: the write fails, nothing is noted,
  // no temporary file stays behind.
  fs::remove(snapshot);
  fs::create_directory(snapshot);
  t.advance(60);
  ::testing::internal::CaptureStderr();
  ASSERT_TRUE(save_data(t.context, other_workspace()));
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
  EXPECT_EQ(names_in(folder), std::vector<std::string>{"tickwell-workspace.json"});
  EXPECT_EQ(last_seen(), "1700000000");

  // The folder vanished: saves go on and nothing is created.
  fs::remove_all(folder);
  ASSERT_TRUE(save_data(t.context, small_workspace()));
  EXPECT_FALSE(fs::exists(folder));
  EXPECT_EQ(get_sync_state(t.context).remote_saved_at, std::nullopt);
}

TEST_F(SyncTest, AFolderIsStoredOnlyOnceItsSnapshotIsWritten) {
  // A FIFO in the snapshot's place: nothing may wait on it for a writer or
  // put a file in its place.
  ASSERT_EQ(::mkfifo(snapshot.c_str(), 0600), 0);
  EXPECT_EQ(set_sync_folder(t.context, folder.string()),
            std::unexpected(std::string("Could not write the snapshot: not a regular file")));
  EXPECT_EQ(get_sync_state(t.context), SyncState{});

  // Stored by an earlier version all the same: reports and saves still answer.
  ASSERT_TRUE(write_meta(t.context, "sync_folder", folder.string()));
  EXPECT_EQ(get_sync_state(t.context),
            (SyncState{.folder = folder.string(), .last_seen = 0, .remote_saved_at = std::nullopt,
                       .remote_device = std::nullopt}));
  ASSERT_TRUE(save_data(t.context, other_workspace()));
  EXPECT_EQ(load_sync_snapshot(t.context),
            std::unexpected(std::string("Could not read the snapshot: not a regular file")));
  EXPECT_TRUE(fs::is_fifo(snapshot));

  // A folder that takes the snapshot is stored as before.
  fs::remove(snapshot);
  ASSERT_TRUE(set_sync_folder(t.context, folder.string()));
  EXPECT_EQ(get_sync_state(t.context).folder, folder.string());
}

// A peer of the sync service may put a link in the snapshot's place. Writes
// replace the link and never its target; a link that leads out of the
// folder is read as an unreadable snapshot.
TEST_F(SyncTest, ALinkInTheSnapshotsPlaceIsReplacedNotFollowed) {
  const std::string peer_snapshot = snapshot_text(other_workspace(), "1700000100", "laptop");
  const fs::path precious = t.dir.path / "precious.json";  // any file of the user's
  write_text(precious, peer_snapshot);
  fs::create_directory(folder / "archive");
  write_text(folder / "archive" / "older.json", peer_snapshot);
  const std::string unreadable = "That snapshot file isn't readable.";
  struct Case {
    const char* name;
    fs::path target;
    std::optional<std::string> load_error;  // none: it loads
  };
  const Case cases[] = {
      {"a file outside the folder", precious, unreadable},
      {"a relative link out of the folder", "../precious.json", unreadable},
      {"a device", "/dev/zero", unreadable},
      {"a link to nothing", "gone.json", "Could not read the snapshot: No such file or directory"},
      {"a file inside the folder", "archive/older.json", std::nullopt},
  };
  ASSERT_TRUE(write_meta(t.context, "sync_folder", folder.string()));
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove(snapshot);
    fs::create_symlink(c.target, snapshot);
    t.advance(60);

    const SyncState state = get_sync_state(t.context);
    EXPECT_EQ(state.remote_saved_at, c.load_error ? std::nullopt : std::optional<std::uint64_t>(1'700'000'100));
    const std::size_t backups_before = backup_count();
    const auto loaded = load_sync_snapshot(t.context);
    if (c.load_error) {
      EXPECT_EQ(loaded, std::unexpected(*c.load_error));
      EXPECT_EQ(stored(), small_workspace());
      EXPECT_EQ(backup_count(), backups_before);
    } else {
      ASSERT_TRUE(loaded) << loaded.error();
      EXPECT_EQ(loaded->data, both_workspaces());
    }

    // The next save puts a file of its own where the link was.
    ASSERT_TRUE(save_data(t.context, small_workspace()));
    EXPECT_FALSE(fs::is_symlink(snapshot));
    auto written = parse_json_strict(read_text(snapshot));
    ASSERT_TRUE(written);
    EXPECT_EQ(app_data_from_json(*written), small_workspace());
    EXPECT_EQ(read_text(precious), peer_snapshot);
    EXPECT_EQ(read_text(folder / "archive" / "older.json"), peer_snapshot);
    EXPECT_FALSE(fs::exists(folder / "gone.json"));
  }
  EXPECT_TRUE(fs::is_character_file("/dev/zero"));

  // Choosing the folder writes the same way.
  fs::remove(snapshot);
  fs::create_symlink(precious, snapshot);
  ASSERT_TRUE(set_sync_folder(t.context, folder.string()));
  EXPECT_FALSE(fs::is_symlink(snapshot));
  EXPECT_EQ(read_text(precious), peer_snapshot);
}

TEST_F(SyncTest, AFailedSaveLeavesTheSnapshotAlone) {
  ASSERT_TRUE(set_sync_folder(t.context, folder.string()));
  AppData broken = other_workspace();
  broken.tasks[0].project_id = "missing";
  t.advance(3600);
  EXPECT_FALSE(save_data(t.context, broken));
  EXPECT_EQ(read_text(snapshot), kSmallSnapshot);
  EXPECT_EQ(backup_count(), 0u);
}

// Another device's snapshot stays in the folder through everything that
// writes the snapshot here, until it is merged.
TEST_F(SyncTest, AnotherDevicesWorkSurvivesUntilItIsMerged) {
  ASSERT_TRUE(set_sync_folder(t.context, folder.string()));
  // The laptop took this device's workspace, added a project with a task and
  // deleted a task.
  AppData laptop = small_workspace();
  laptop.projects.push_back(other_workspace().projects[0]);
  laptop.tasks = {other_workspace().tasks[0], small_workspace().tasks[0]};
  const std::string laptops = snapshot_text(laptop, "1700000100", "laptop");
  write_text(snapshot, laptops);
  AppData edited = small_workspace();
  edited.tasks[0].title = "Buy oat milk";

  t.advance(200);
  ASSERT_TRUE(save_data(t.context, small_workspace()));  // the page's save at start
  EXPECT_EQ(read_text(snapshot), laptops);
  ASSERT_TRUE(save_data(t.context, edited));  // a change
  EXPECT_EQ(read_text(snapshot), laptops);
  ASSERT_TRUE(set_sync_folder(t.context, folder.string()));  // the folder chosen again
  EXPECT_EQ(read_text(snapshot), laptops);
  EXPECT_EQ(get_sync_state(t.context),
            (SyncState{.folder = folder.string(), .last_seen = 1'700'000'000,
                       .remote_saved_at = 1'700'000'100, .remote_device = "laptop", .new_to_device = true}));

  auto merged = merge_sync_snapshot(t.context);
  ASSERT_TRUE(merged) << merged.error();
  // The laptop's additions and its deletion, with the edit made here.
  AppData expected = laptop;
  expected.tasks[1] = edited.tasks[0];
  EXPECT_EQ(merged->data, expected);
  EXPECT_EQ(stored(), expected);
  EXPECT_EQ(merged->device, "laptop");
  EXPECT_EQ(merged->summary, (MergeSummary{.projects = {.added = 1}, .tasks = {.added = 1, .removed = 1}}));
  EXPECT_EQ(backup_count(), 2u);  // one automatic, one safety

  // The result is the new snapshot, written by this device: the laptop will
  // find it new, this device finds it merged.
  auto written = parse_json_strict(read_text(snapshot));
  ASSERT_TRUE(written);
  EXPECT_EQ(app_data_from_json(*written), expected);
  EXPECT_EQ(read_snapshot_meta(snapshot).device, "desk");
  EXPECT_EQ(read_text(t.data_dir() / "tickwell-sync-base.json"), read_text(snapshot));
  EXPECT_FALSE(get_sync_state(t.context).new_to_device);
  t.advance(5);
  edited = expected;
  edited.tasks[0].title = "Call back";
  ASSERT_TRUE(save_data(t.context, edited));
  EXPECT_EQ(read_snapshot_meta(snapshot).saved_at, 1'700'000'205u);
}

// The content decides, whatever the clocks: a snapshot that differs from the
// last one this device saw is kept, even when it reads older than that.
TEST_F(SyncTest, ClocksDoNotDecideWhatIsNew) {
  for (const char* saved_at : {"1600000000", "1700000000", "1700000001", "1900000000"}) {
    SCOPED_TRACE(saved_at);
    ASSERT_TRUE(set_sync_folder(t.context, folder.string()));
    const std::string laptops = snapshot_text(other_workspace(), saved_at, "laptop");
    write_text(snapshot, laptops);
    EXPECT_TRUE(get_sync_state(t.context).new_to_device);
    ASSERT_TRUE(save_data(t.context, small_workspace()));
    EXPECT_EQ(read_text(snapshot), laptops);
    fs::remove(snapshot);
  }
}

// Without a base (a first start of this version, or a lost base) only the
// snapshot this device noted last counts as seen; a file that is no
// workspace holds nothing to keep.
TEST_F(SyncTest, WithoutABaseTheNotedTimeDecides) {
  struct Case {
    const char* name;
    std::string content;
    bool kept;
  };
  const Case cases[] = {
      {"the snapshot noted last", snapshot_text(other_workspace(), "1700000000", "laptop"), false},
      {"a later one", snapshot_text(other_workspace(), "1700000001", "laptop"), true},
      {"an earlier one", snapshot_text(other_workspace(), "1600000000", "desk"), true},
      {"one without a time", snapshot_text(other_workspace(), "\"1700000000\"", "laptop"), true},
      {"one cut short", snapshot_text(other_workspace(), "1700000001", "laptop").substr(0, 40), false},
  };
  ASSERT_TRUE(set_sync_folder(t.context, folder.string()));
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove(t.data_dir() / "tickwell-sync-base.json");
    ASSERT_TRUE(write_meta(t.context, "sync_last_seen", "1700000000"));
    write_text(snapshot, c.content);
    EXPECT_EQ(get_sync_state(t.context).new_to_device, c.kept);
    ASSERT_TRUE(save_data(t.context, small_workspace()));
    EXPECT_EQ(read_text(snapshot) == c.content, c.kept);
  }
}

TEST_F(SyncTest, TheBaseIsTheSnapshotTextReadableByThisUserOnly) {
  ::umask(022);
  ASSERT_TRUE(set_sync_folder(t.context, folder.string()));
  const fs::path base = t.data_dir() / "tickwell-sync-base.json";
  EXPECT_EQ(read_text(base), kSmallSnapshot);
  EXPECT_EQ(fs::status(base).permissions() & fs::perms::all, fs::perms::owner_read | fs::perms::owner_write);
}

// Copies of the snapshot that the sync service kept are merged like the
// snapshot, then moved into the backups folder under their own names.
TEST_F(SyncTest, TheSyncServicesConflictCopiesAreMergedAndKept) {
  ASSERT_TRUE(set_sync_folder(t.context, folder.string()));
  AppData laptop = small_workspace();
  laptop.tasks.insert(laptop.tasks.begin(), {.id = "t-laptop", .project_id = "p1", .title = "From laptop",
                                             .note = "", .due_date = "", .priority = "low", .completed = false,
                                             .created_at = "c", .completed_at = std::nullopt});
  AppData attic = small_workspace();
  attic.tasks[0].title = "Buy milk (attic)";
  const std::string copy_name = "tickwell-workspace.sync-conflict-20261216-023000-ABCDEF7.json";
  const std::string dropbox_name = "tickwell-workspace (attic's conflicted copy 2026-12-16).json";
  write_text(snapshot, snapshot_text(laptop, "1700000100", "laptop"));
  write_text(folder / copy_name, snapshot_text(attic, "1700000090", "attic"));
  write_text(folder / dropbox_name, "not json");
  write_text(folder / "tickwell-workspace.json.bak", snapshot_text(other_workspace(), "1", "x"));
  EXPECT_EQ(get_sync_state(t.context).conflict_files, 2u);

  ::testing::internal::CaptureStderr();
  auto merged = merge_sync_snapshot(t.context);
  const std::string err = ::testing::internal::GetCapturedStderr();
  ASSERT_TRUE(merged) << merged.error();
  AppData expected = laptop;
  expected.tasks[1].title = "Buy milk (attic)";
  EXPECT_EQ(merged->data, expected);
  EXPECT_EQ(merged->conflict_files, 1u);
  EXPECT_EQ(merged->summary.tasks, (MergeCounts{.added = 1, .changed = 1}));
  EXPECT_EQ(err, "Tickwell conflict copy skipped: " + (folder / dropbox_name).string() + " (not a workspace)\n");

  // The readable copy went to the backups folder; the unreadable one and
  // files of other names stay.
  EXPECT_TRUE(fs::exists(t.data_dir() / "backups" / copy_name));
  EXPECT_EQ(names_in(folder), (std::vector<std::string>{dropbox_name, "tickwell-workspace.json",
                                                        "tickwell-workspace.json.bak"}));
  EXPECT_EQ(get_sync_state(t.context).conflict_files, 1u);

  // Copies alone, without a snapshot, are merged as well; a taken name in
  // the backups folder gets a number. A copy is older than what it sits
  // beside: what it lacks was never removed, and stays.
  fs::remove(snapshot);
  fs::remove(folder / dropbox_name);
  attic.tasks[1].note = "hinge, oiled";
  write_text(folder / copy_name, snapshot_text(attic, "1700000090", "attic"));
  merged = merge_sync_snapshot(t.context);
  ASSERT_TRUE(merged) << merged.error();
  expected.tasks[2].note = "hinge, oiled";
  EXPECT_EQ(merged->data, expected);
  EXPECT_EQ(merged->conflict_files, 1u);
  EXPECT_TRUE(fs::exists(t.data_dir() / "backups" / (copy_name + ".1")));
  EXPECT_TRUE(fs::exists(snapshot));
}

// Two devices share one folder; the sync service's copies are made by hand
// where it would make them: one device's snapshot wins, the other's becomes
// a conflict copy beside it.
struct TwoDevicesTest : SyncTest {
  test::TestContext laptop;

  void SetUp() override {
    SyncTest::SetUp();
    ASSERT_TRUE(load_data(laptop.context, small_workspace()));
  }
  // Runs `step` as the named device.
  template <typename Fn>
  void as(const char* device, Fn&& step) {
    env.set("COMPUTERNAME", device);
    step(std::string(device) == "desk" ? t.context : laptop.context);
  }
  static Task task(std::string id, std::string title) {
    return {.id = std::move(id), .project_id = "p1", .title = std::move(title), .note = "", .due_date = "",
            .priority = "low", .completed = false, .created_at = "c", .completed_at = std::nullopt};
  }
  // Both devices change their workspace from what they hold, each writing its
  // snapshot over the one they last saw; the sync service keeps the snapshot
  // of the device `kept` and makes a copy of the other one's.
  void edit_at_once(const std::function<void(AppData&)>& on_desk, const std::function<void(AppData&)>& on_laptop,
                    const std::string& kept = "desk") {
    const std::string before = read_text(snapshot);
    std::string texts[2];
    const std::pair<const char*, const std::function<void(AppData&)>*> edits[] = {{"laptop", &on_laptop},
                                                                                   {"desk", &on_desk}};
    for (int i = 0; i < 2; ++i) {
      write_text(snapshot, before);
      as(edits[i].first, [&](const Context& c) {
        AppData data = *load_data(c, std::nullopt);
        (*edits[i].second)(data);
        ASSERT_TRUE(save_data(c, data));
      });
      texts[i] = read_text(snapshot);
      ASSERT_NE(texts[i], before);
    }
    const bool desk_kept = kept == "desk";
    write_text(snapshot, texts[desk_kept ? 1 : 0]);
    write_text(folder / "tickwell-workspace.sync-conflict-20261216-040000-ABCDEF7.json", texts[desk_kept ? 0 : 1]);
  }
  // Merges on each device while it finds something new; both end equal.
  void settle() {
    for (int round = 0; round < 6; ++round) {
      bool merged = false;
      for (const char* device : {"laptop", "desk"}) {
        as(device, [&](const Context& c) {
          const SyncState state = get_sync_state(c);
          if (!state.new_to_device && state.conflict_files == 0) return;
          auto result = merge_sync_snapshot(c);
          ASSERT_TRUE(result) << result.error();
          merged = true;
        });
      }
      if (!merged) break;
    }
    ASSERT_EQ(stored(), *load_data(laptop.context, std::nullopt));
  }
  std::vector<std::string> titles() {
    std::vector<std::string> out;
    for (const Task& task : stored().tasks) out.push_back(task.title);
    return out;
  }
};

// Both add a task at once; the service keeps the desk's snapshot and a copy
// of the laptop's. Neither task may go: each device wrote its own after the
// last state both held, so neither was removed on the other.
TEST_F(TwoDevicesTest, TasksAddedAtOnceOnBothDevicesAreBothKept) {
  // The desk wrote the first snapshot, which the laptop found equal to its
  // own workspace: only the laptop knows the two shared that state.
  as("desk", [&](const Context& c) { ASSERT_TRUE(set_sync_folder(c, folder.string())); });
  as("laptop", [&](const Context& c) { ASSERT_TRUE(set_sync_folder(c, folder.string())); });
  settle();

  for (const char* kept : {"laptop", "desk"}) {
    SCOPED_TRACE(std::string("the service kept the snapshot of the ") + kept);
    const std::string a = std::string("From desk, ") + kept;
    const std::string b = std::string("From laptop, ") + kept;
    edit_at_once([&](AppData& d) { d.tasks.insert(d.tasks.begin(), task("a-" + a, a)); },
                 [&](AppData& d) { d.tasks.insert(d.tasks.begin(), task("b-" + b, b)); }, kept);
    settle();
    const std::vector<std::string> now = titles();
    for (const std::string& title : {a, b}) {
      EXPECT_NE(std::find(now.begin(), now.end(), title), now.end()) << title;
    }
    EXPECT_TRUE(list_conflict_files(folder).empty());
  }
  EXPECT_EQ(titles().size(), 6u);

  // A removal made on one device of a record both had still goes.
  edit_at_once([](AppData& d) { d.tasks.insert(d.tasks.begin(), task("a2", "From desk, again")); },
               [](AppData& d) { std::erase_if(d.tasks, [](const Task& t) { return t.id == "t2"; }); });
  settle();
  const std::vector<std::string> now = titles();
  EXPECT_EQ(now.size(), 6u);
  EXPECT_EQ(std::find(now.begin(), now.end(), "Fix door"), now.end());
}

// The desk's own earlier snapshot reached the laptop, its later edit did
// not: the laptop's snapshot holds that field in the older form, which is
// no undoing of the edit. The edit made on both devices at once shows as a
// pair.
TEST_F(TwoDevicesTest, AnEditTheOtherDeviceNeverSawIsNotUndone) {
  as("desk", [&](const Context& c) { ASSERT_TRUE(set_sync_folder(c, folder.string())); });
  as("laptop", [&](const Context& c) { ASSERT_TRUE(set_sync_folder(c, folder.string())); });
  settle();
  edit_at_once([](AppData& d) { d.tasks.insert(d.tasks.begin(), task("a1", "From desk")); },
               [](AppData& d) { d.tasks.insert(d.tasks.begin(), task("b1", "From laptop")); });
  settle();

  edit_at_once(
      [](AppData& d) {
        d.tasks[2].title = "Buy milk (desk)";  // t1
        d.tasks[3].note = "hinge, oiled";      // t2
      },
      [](AppData& d) { d.tasks[2].title = "Buy milk (laptop)"; });
  settle();
  EXPECT_EQ(titles(), (std::vector<std::string>{"From laptop", "From desk", "Buy milk (desk)",
                                                "Buy milk (laptop) (conflict from laptop)", "Fix door"}));
  EXPECT_EQ(stored().tasks.back().note, "hinge, oiled");
}

TEST(ConflictFileNames, KnowsTheFormsOfTheSyncServices) {
  const std::pair<const char*, bool> cases[] = {
      {"tickwell-workspace.sync-conflict-20261216-023000-ABCDEF7.json", true},  // Syncthing
      {"tickwell-workspace (conflicted copy 2026-12-16).json", true},
      {"tickwell-workspace (desk's conflicted copy 2026-12-16).json", true},  // Dropbox
      {"tickwell-workspace (conflicted copy 2026-12-16 023000).json", true},  // Nextcloud
      {"tickwell-workspace (1 Conflict).json", true},
      {"tickwell-workspace.json", false},
      {"tickwell-workspace (copy).json", false},
      {"tickwell-workspace.sync-conflict-2026121-023000-ABCDEF7.json", false},
      {"tickwell-workspace.sync-conflict-20261216-023000-.json", false},
      {"tickwell-workspace.sync-conflict-20261216-023000-ABCDEF7.json.tmp", false},
      {".syncthing.tickwell-workspace.json.tmp", false},
      {"tickwell-backup (conflicted copy).json", false},
      {"other (conflicted copy).json", false},
  };
  for (const auto& [name, expected] : cases) EXPECT_EQ(is_conflict_file_name(name), expected) << name;
}

TEST(SnapshotMeta, ReadsOnlyWholeNonNegativeTimesAndTextDevices) {
  test::TempDir dir;
  const fs::path file = dir.path / "tickwell-workspace.json";
  struct Case {
    std::string content;
    std::optional<std::uint64_t> saved_at;
    std::optional<std::string> device;
  };
  const Case cases[] = {
      {R"({"savedAt":12,"device":"a"})", 12, "a"},
      {R"({"savedAt":0})", 0, std::nullopt},
      {R"({"savedAt":18446744073709551615})", UINT64_MAX, std::nullopt},
      {R"({"savedAt":18446744073709551616})", std::nullopt, std::nullopt},
      {R"({"savedAt":-1,"device":7})", std::nullopt, std::nullopt},
      {R"({"savedAt":1.5,"device":null})", std::nullopt, std::nullopt},
      {R"({"savedAt":"12","device":""})", std::nullopt, ""},
      {R"([12])", std::nullopt, std::nullopt},
      {R"({"savedAt":12,"device":"a")", std::nullopt, std::nullopt},  // cut short
  };
  for (const auto& c : cases) {
    write_text(file, c.content);
    const SnapshotMeta meta = read_snapshot_meta(file);
    EXPECT_EQ(meta.saved_at, c.saved_at) << c.content;
    EXPECT_EQ(meta.device, c.device) << c.content;
  }
  const SnapshotMeta missing = read_snapshot_meta(dir.path / "absent.json");
  EXPECT_EQ(missing.saved_at, std::nullopt);
  EXPECT_EQ(missing.device, std::nullopt);
}

TEST(DeviceName, FallsBackFromComputerNameToHostNameToAText) {
  struct Case {
    std::optional<std::string> computer_name;
    std::optional<std::string> host_name;
    std::string expected;
  };
  const Case cases[] = {
      {"WORKSTATION", "host", "WORKSTATION"},
      {"", "host", ""},  // an empty value counts as set
      {std::nullopt, "host", "host"},
      {"bad\xff", "host", "host"},  // not valid text: as if unset
      {std::nullopt, std::nullopt, "another device"},
  };
  for (const auto& c : cases) {
    ScopedEnv env;
    env.set("COMPUTERNAME", c.computer_name);
    env.set("HOSTNAME", c.host_name);
    EXPECT_EQ(device_name(), c.expected);
  }
}

}  // namespace
}  // namespace tickwell::storage
