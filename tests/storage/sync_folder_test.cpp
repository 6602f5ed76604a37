// The sync folder's snapshot: its exact form, when it is rewritten, what the
// state reports, and loading another device's snapshot.
#include <cstdlib>
#include <filesystem>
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

  // Another workspace in between, then this file back as another device's.
  t.advance(60);
  ASSERT_TRUE(save_data(t.context, other_workspace()));
  write_text(snapshot, written);
  auto loaded = load_sync_snapshot(t.context);
  ASSERT_TRUE(loaded) << loaded.error();
  EXPECT_EQ(loaded->data, data);
  EXPECT_EQ(stored(), data);
  t.advance(60);
  ASSERT_TRUE(save_data(t.context, data));
  EXPECT_EQ(read_text(snapshot), written);  // current: kept as it was
  EXPECT_EQ(render_snapshot(stored(), 1'700'000'000, "desk"), written);

  // An earlier version's snapshot has neither key.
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
  EXPECT_EQ(old->data, small_workspace());
}

TEST_F(SyncTest, AnotherDevicesNewerSnapshotIsReported) {
  ASSERT_TRUE(set_sync_folder(t.context, folder.string()));
  write_text(snapshot, snapshot_text(other_workspace(), "1700000100", "laptop"));
  EXPECT_EQ(get_sync_state(t.context),
            (SyncState{.folder = folder.string(), .last_seen = 1'700'000'000,
                       .remote_saved_at = 1'700'000'100, .remote_device = "laptop"}));

  fs::remove(snapshot);
  const SyncState gone = get_sync_state(t.context);
  EXPECT_EQ(gone.remote_saved_at, std::nullopt);
  EXPECT_EQ(gone.remote_device, std::nullopt);
  t.advance(5);
  ASSERT_TRUE(save_data(t.context, small_workspace()));
  EXPECT_EQ(read_snapshot_meta(snapshot).saved_at, 1'700'000'005u);
}

TEST_F(SyncTest, LoadingTheSnapshotBacksUpThenReplacesTheWorkspace) {
  ASSERT_TRUE(set_sync_folder(t.context, folder.string()));
  write_text(snapshot, snapshot_text(other_workspace(), "1700000100", "laptop"));
  t.advance(10);

  auto loaded = load_sync_snapshot(t.context);
  ASSERT_TRUE(loaded) << loaded.error();
  EXPECT_EQ(loaded->data, other_workspace());
  EXPECT_EQ(stored(), other_workspace());
  EXPECT_EQ(get_sync_state(t.context).last_seen, 1'700'000'100u);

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
  // No notes key: loading it removes this device's notes.
  write_text(snapshot, R"({"device":"laptop","savedAt":"1700000100",)"
                       R"("projects":[{"id":"q","name":"Work","description":"","color":"#112233","createdAt":"c"}],)"
                       R"("tasks":[{"id":"u","projectId":"q","title":"Call","note":"","dueDate":"",)"
                       R"("priority":"medium","completed":false,"createdAt":"c"}]})");
  EXPECT_EQ(get_sync_state(t.context).remote_saved_at, std::nullopt);
  t.set_clock(1'700'000'777);

  auto loaded = load_sync_snapshot(t.context);
  ASSERT_TRUE(loaded) << loaded.error();
  EXPECT_EQ(loaded->data, other_workspace());
  EXPECT_TRUE(loaded->data.notes.empty());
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
  ::testing::internal::CaptureStderr();
  auto loaded = load_sync_snapshot(t.context);
  const std::string err = ::testing::internal::GetCapturedStderr();
  ASSERT_TRUE(loaded) << loaded.error();
  EXPECT_EQ(loaded->data, other_workspace());
  EXPECT_EQ(stored(), other_workspace());
  EXPECT_EQ(err, "Tickwell sync time not recorded: Could not save a setting: refused\n");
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
      EXPECT_EQ(loaded->data, other_workspace());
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
