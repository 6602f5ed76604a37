// Automatic backups (spacing, rotation, names), export and import.
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>
#include <sys/stat.h>

#include "storage/backups.hpp"
#include "storage/file_io.hpp"
#include "storage/records_json.hpp"
#include "storage/sample_workspace.hpp"
#include "storage/temp_dir.hpp"
#include "storage/workspace.hpp"

namespace tickwell::storage {
namespace {

namespace fs = std::filesystem;
using test::names_in;
using test::read_text;
using test::small_workspace;
using test::write_text;

// The workspace file format of small_workspace(): declared key order, two
// spaces, no line break at the end.
constexpr std::string_view kSmallWorkspaceFile = R"({
  "projects": [
    {
      "id": "p1",
      "name": "Home",
      "description": "Chores",
      "notes": "",
      "color": "#aabbcc",
      "createdAt": "2024-01-01T00:00:00.000Z"
    }
  ],
  "tasks": [
    {
      "id": "t1",
      "projectId": "p1",
      "title": "Buy milk",
      "note": "",
      "dueDate": "2024-02-01",
      "priority": "low",
      "completed": false,
      "createdAt": "2024-01-02T00:00:00.000Z",
      "completedAt": null,
      "remindAt": null,
      "repeat": null
    },
    {
      "id": "t2",
      "projectId": "p1",
      "title": "Fix door",
      "note": "hinge",
      "dueDate": "",
      "priority": "high",
      "completed": true,
      "createdAt": "2024-01-03T00:00:00.000Z",
      "completedAt": "2024-01-04T00:00:00.000Z",
      "remindAt": null,
      "repeat": null
    }
  ],
  "notes": [
    {
      "id": "n1",
      "projectId": "p1",
      "title": "Plan",
      "body": "# Ideas",
      "createdAt": "2024-01-05T00:00:00.000Z",
      "updatedAt": "2024-01-06T00:00:00.000Z"
    }
  ]
})";

// Builds the name of an automatic backup. Those taken before an import start with
// "tickwell-safety-" instead, and the tests spell them out.
std::string backup_name(std::uint64_t seconds) {
  return "tickwell-backup-" + std::to_string(seconds) + ".json";
}

// Keeps the order of the list, so comparing the result with a vector checks the sorting as well as
// the contents.
std::vector<std::uint64_t> numbers(const std::vector<Backup>& backups) {
  std::vector<std::uint64_t> out;
  for (const auto& b : backups) out.push_back(b.number);
  return out;
}

// GoogleTest makes a new fixture object for each test, so files and clock changes don't carry
// over. Until a test moves it, the clock reads 1'700'000'000, the number in many of the expected
// names.
struct BackupsTest : ::testing::Test {
  test::TestContext t;
  // Gives the path without creating the folder. Tests that place files in it before the first
  // backup have to create it themselves.
  fs::path backups() const { return t.data_dir() / "backups"; }
  // Counts safety backups along with automatic ones, because list_backups returns both kinds. The
  // import tests rely on that.
  std::vector<std::uint64_t> stored_numbers() const { return numbers(list_backups(backups())); }
};

TEST_F(BackupsTest, ListCountsOnlyBackupNamesSortedByNumber) {
  fs::create_directories(backups());
  // A plus sign and leading zeros are accepted, and 0010 is read as decimal 10, not as octal 8.
  // The last name holds the largest number that fits in 64 bits.
  const char* counted[] = {"tickwell-backup-30.json", "tickwell-backup-+20.json",
                           "tickwell-backup-0010.json", "tickwell-backup-18446744073709551615.json"};
  // A number too large by one must be refused and not wrap round to 0, where it would pass for the
  // oldest backup. Prefix and ending are matched by exact case, and names of temporary files don't
  // count.
  const char* ignored[] = {
      "tickwell-backup-18446744073709551616.json",  // more than 64 bits
      "tickwell-backup-.json",       "tickwell-backup-+.json",  "tickwell-backup--5.json",
      "tickwell-backup-1a.json",     "tickwell-backup- 1.json", "tickwell-backup-1.JSON",
      "Tickwell-backup-1.json",      "other-backup-1.json",     "tickwell-backup-1.json.tmp",
      ".tickwell-abc123.tmp",        "tickwell-backup-1",       "tickwell-backup-\xff.json",
  };
  for (const char* name : counted) write_text(backups() / name, "{}");
  for (const char* name : ignored) write_text(backups() / name, "{}");

  const auto listed = list_backups(backups());
  // The order is by value. Sorted as text, the name with the 64-bit maximum would come before the
  // one with 30.
  EXPECT_EQ(numbers(listed), (std::vector<std::uint64_t>{10, 20, 30, UINT64_MAX}));
  // The path carries the name as found in the folder. Rebuilding it from the number 20 would lose
  // the plus sign and point to a file that doesn't exist.
  EXPECT_EQ(listed[1].path, backups() / "tickwell-backup-+20.json");
  // A folder that doesn't exist yet is the normal state before the first backup, so it gives an
  // empty list and no error.
  EXPECT_TRUE(list_backups(t.data_dir() / "missing").empty());
}

TEST_F(BackupsTest, BackupsDirCreatesTheFolderOrSaysWhyNot) {
  EXPECT_EQ(backups_dir(t.context), backups());
  EXPECT_TRUE(fs::is_directory(backups()));

  // A context whose data folder could not be found carries the reason in place of the path. That
  // text has to come through unchanged.
  Context lost{.data_dir = std::unexpected(std::string("Could not find the application data directory: no HOME")),
               .clock = t.context.clock};
  EXPECT_EQ(backups_dir(lost).error(), "Could not find the application data directory: no HOME");

  // Needs a context of its own, because in the fixture's the folder was created a few lines above.
  test::TestContext blocked;
  fs::create_directories(blocked.data_dir());
  write_text(blocked.data_dir() / "backups", "a file in the way");
  auto result = backups_dir(blocked.context);
  ASSERT_FALSE(result);
  // Just the opening is compared, as the rest is the system's wording of the failure.
  EXPECT_TRUE(result.error().starts_with("Could not create the backups directory: ")) << result.error();
}

TEST_F(BackupsTest, BackupFileHasTheWorkspaceFormat) {
  ASSERT_TRUE(write_backup_now(t.context, small_workspace()));
  // Compares the bytes, so key order, indentation and the missing final line break are all part of
  // the format.
  EXPECT_EQ(read_text(backups() / backup_name(1'700'000'000)), kSmallWorkspaceFile);
}

TEST_F(BackupsTest, SavesTakeABackupAtMostEveryThirtyMinutes) {
  const auto data = small_workspace();
  ASSERT_TRUE(save_data(t.context, data));
  EXPECT_EQ(stored_numbers(), (std::vector<std::uint64_t>{1'700'000'000}));

  // The interval runs from the last backup, not from the last save. The saves at 600 s and at 600
  // + 1199 = 1799 s succeed without a backup and don't restart the wait; one second later, at 1800
  // s, the next one is due.
  t.advance(600);  // 10 minutes
  ASSERT_TRUE(save_data(t.context, data));
  t.advance(1199);  // one second short of 30 minutes
  ASSERT_TRUE(save_data(t.context, data));
  EXPECT_EQ(stored_numbers().size(), 1u);

  t.advance(1);  // exactly 30 minutes
  ASSERT_TRUE(save_data(t.context, data));
  EXPECT_EQ(stored_numbers(), (std::vector<std::uint64_t>{1'700'000'000, 1'700'001'800}));
}

TEST_F(BackupsTest, AFutureDatedBackupHoldsOffUntilThirtyMinutesPastIt) {
  fs::create_directories(backups());
  // Stands for a backup made before the clock was set back by an hour. The numbers are unsigned,
  // so a plain "now minus last" would wrap to a huge value here and make a backup look due at
  // once.
  const std::uint64_t future = 1'700'000'000 + 3600;
  write_text(backups() / backup_name(future), "{}");

  ASSERT_TRUE(save_data(t.context, small_workspace()));
  // One second short of the interval, counted from the future backup and not from the save just
  // made.
  t.set_clock(future + 1799);
  ASSERT_TRUE(save_data(t.context, small_workspace()));
  EXPECT_EQ(stored_numbers(), (std::vector<std::uint64_t>{future}));

  t.set_clock(future + 1800);
  ASSERT_TRUE(save_data(t.context, small_workspace()));
  EXPECT_EQ(stored_numbers(), (std::vector<std::uint64_t>{future, future + 1800}));
}

TEST_F(BackupsTest, AClockBeforeTheEpochTakesOnlyAFirstBackup) {
  // A backup's number is unsigned. Converting -5 directly would give a value close to the 64-bit
  // maximum and hold off later backups practically for good, so times before the epoch count as 0.
  t.set_clock(-5);
  run_automatic_backup(t.context, small_workspace());
  EXPECT_EQ(stored_numbers(), (std::vector<std::uint64_t>{0}));  // none existed: taken, as time 0
  t.set_clock(-1'000'000);
  run_automatic_backup(t.context, small_workspace());
  EXPECT_EQ(stored_numbers(), (std::vector<std::uint64_t>{0}));
}

TEST_F(BackupsTest, AFailedAutomaticBackupOnlyWritesOneLineToStandardError) {
  fs::create_directories(t.data_dir());
  // A file in the folder's place makes creating the folder fail, while the workspace itself can
  // still be stored.
  write_text(backups(), "a file where the folder should be");
  ::testing::internal::CaptureStderr();
  // The save reports success although its backup failed: losing a backup must not make the user's
  // change look lost. The message goes to standard error, which is captured around this one call.
  const auto saved = save_data(t.context, small_workspace());
  const std::string err = ::testing::internal::GetCapturedStderr();
  EXPECT_TRUE(saved);
  EXPECT_TRUE(err.starts_with("Tickwell backup skipped: Could not create the backups directory: "))
      << err;
  EXPECT_EQ(std::ranges::count(err, '\n'), 1);
  EXPECT_TRUE(err.ends_with("\n"));
}

TEST_F(BackupsTest, RotationKeepsTheNewestFifteenAndLeavesForeignFiles) {
  fs::create_directories(backups());
  // Fifteen backups numbered 100 to 1500 fill the quota, so the one written below is the sixteenth
  // and pushes out number 100.
  for (std::uint64_t n = 1; n <= 15; ++n) write_text(backups() / backup_name(n * 100), "{}");
  // Near misses of the backup pattern. Rotation deletes files, so it must go by the same strict
  // names as the listing and leave the user's own files in the folder alone.
  const std::vector<std::string> foreign = {"notes.txt", "tickwell-backup-1.JSON",
                                            "tickwell-backup-x.json", ".tickwell-q1w2e3.tmp"};
  for (const auto& name : foreign) write_text(backups() / name, "keep");

  ASSERT_TRUE(write_backup_now(t.context, small_workspace()));
  std::vector<std::uint64_t> expected;
  for (std::uint64_t n = 2; n <= 15; ++n) expected.push_back(n * 100);
  expected.push_back(1'700'000'000);
  EXPECT_EQ(stored_numbers(), expected);
  for (const auto& name : foreign) EXPECT_EQ(read_text(backups() / name), "keep") << name;
}

TEST_F(BackupsTest, TwoBackupsInOneSecondShareAFileAndKeepFifteen) {
  fs::create_directories(backups());
  // Fourteen files plus one new name make exactly fifteen. The second write reuses that name, so
  // it must not be counted as a sixteenth and cost an old backup.
  for (std::uint64_t n = 1; n <= 14; ++n) write_text(backups() / backup_name(n), "{}");
  // An empty workspace goes first, so the contents checked at the end show that the later write
  // won.
  ASSERT_TRUE(write_backup_now(t.context, AppData{}));
  ASSERT_TRUE(write_backup_now(t.context, small_workspace()));

  EXPECT_EQ(stored_numbers().size(), 15u);
  EXPECT_EQ(read_text(backups() / backup_name(1'700'000'000)), kSmallWorkspaceFile);
}

TEST_F(BackupsTest, ABackupOlderThanTheOthersIsNotRotatedAway) {
  // After the clock was set back, the new backup has the smallest number; it
  // must survive its own rotation even when a file of its name was there.
  fs::create_directories(backups());
  t.set_clock(50);
  write_text(backups() / backup_name(50), "{}");
  // Together with number 50 that makes sixteen files. Going by number alone, rotation would delete
  // 50, the backup just written; the smallest of the others, 1001, has to go instead.
  for (std::uint64_t n = 1; n <= 15; ++n) write_text(backups() / backup_name(1000 + n), "{}");

  ASSERT_TRUE(write_backup_now(t.context, small_workspace()));
  const auto kept = stored_numbers();
  EXPECT_EQ(kept.size(), 15u);
  EXPECT_EQ(read_text(backups() / backup_name(50)), kSmallWorkspaceFile);
  EXPECT_FALSE(fs::exists(backups() / backup_name(1001)));
}

TEST_F(BackupsTest, AFailedBackupWriteRotatesNothing) {
  fs::create_directories(backups());
  for (std::uint64_t n = 1; n <= 15; ++n) write_text(backups() / backup_name(n), "{}");
  // With a folder of that name in the way, the new backup can't be put in place and the write
  // fails.
  fs::create_directory(backups() / backup_name(1'700'000'000));  // the new name is taken by a folder

  auto result = write_backup_now(t.context, small_workspace());
  EXPECT_EQ(result, std::unexpected(std::string("Could not write a backup: Is a directory")));
  EXPECT_EQ(names_in(backups()).size(), 16u);  // the 15 files and the folder, no temporary file
  // Rotation has to wait until the new file is written. Otherwise every failed attempt would
  // delete one more old backup and put nothing in its place.
  EXPECT_TRUE(fs::exists(backups() / backup_name(1)));
}

// Reads a backup straight from disk, without going through the store, so the tests can compare a
// file's contents with a workspace. A parse error is handed on as it is.
std::expected<AppData, std::string> read_workspace_file(const fs::path& file) {
  auto document = parse_json_strict(read_text(file));
  if (!document) return std::unexpected(document.error());
  return app_data_from_json(*document);
}

struct ExportImportTest : BackupsTest {
  // Hands small_workspace() to the first load, which fills the new store with it. This takes no
  // backup, and tests below count on the folder being empty at their start.
  void SetUp() override { ASSERT_TRUE(load_data(t.context, small_workspace())); }
  // Offers no workspace to start from, so what comes back is what the store holds at that moment.
  AppData stored() { return *load_data(t.context, std::nullopt); }
};

// Many loads in a row (imports here; a snapshot load backs up the same way)
// keep their own newest 15 and leave every automatic backup in place.
TEST_F(ExportImportTest, SafetyBackupsNeverPushOutAutomaticOnes) {
  std::vector<std::string> automatic;
  // Saves exactly 1800 s apart are each due a backup, so fifteen saves fill the automatic quota
  // without rotating anything.
  for (int i = 0; i < 15; ++i) {
    if (i > 0) t.advance(1800);
    ASSERT_TRUE(save_data(t.context, small_workspace()));
    automatic.push_back(backup_name(static_cast<std::uint64_t>(*t.now)));
  }
  const std::uint64_t last_automatic = static_cast<std::uint64_t>(*t.now);
  // The numbers all have ten digits, so here the order of names is also the order of time.
  ASSERT_EQ(names_in(backups()), automatic);

  const fs::path file = t.dir.path / "import.json";
  write_text(file, std::string(kSmallWorkspaceFile));
  std::vector<std::string> safety;
  // One second apart, so each import gets a safety backup under the current time. There are 52 of
  // them, well past the quota: the first 37 have to be gone and the last 15 kept.
  for (int i = 0; i < 52; ++i) {
    t.advance(1);
    ASSERT_TRUE(import_backup(t.context, file));
    safety.push_back("tickwell-safety-" + std::to_string(*t.now) + ".json");
  }
  safety.erase(safety.begin(), safety.end() - 15);

  std::vector<std::string> expected = automatic;
  expected.insert(expected.end(), safety.begin(), safety.end());
  // The names are compared in sorted order, where "tickwell-backup-" comes before
  // "tickwell-safety-".
  std::ranges::sort(expected);
  EXPECT_EQ(names_in(backups()), expected);
  // Both kinds are listed as backups, each file in the workspace format.
  const auto listed = list_backups(backups());
  ASSERT_EQ(listed.size(), 30u);
  EXPECT_EQ(std::ranges::count(listed, BackupKind::safety, &Backup::kind), 15);
  // The last entry has the highest number and is the safety backup of the final import. Every
  // import here brought in the same workspace, so that is also what was replaced.
  EXPECT_EQ(read_workspace_file(listed.back().path), small_workspace());

  // The spacing of automatic backups counts automatic ones only: the loads of
  // a minute ago don't hold back the backup that is due.
  t.set_clock(static_cast<std::int64_t>(last_automatic) + 1800);
  // The newest safety backup is 1800 - 52 = 1748 s old at this point. If it counted towards the
  // spacing, this save would be 52 s too early for a backup.
  ASSERT_TRUE(save_data(t.context, small_workspace()));
  EXPECT_TRUE(fs::exists(backups() / backup_name(last_automatic + 1800)));
  EXPECT_FALSE(fs::exists(backups() / automatic.front()));  // automatic ones rotate among themselves
  // One automatic backup came and one went, and the safety ones were not touched: still 15 of
  // each.
  EXPECT_EQ(list_backups(backups()).size(), 30u);
}

TEST_F(ExportImportTest, ImportReadsOnlyRegularFilesOfBoundedSize) {
  // Opening a pipe for reading normally blocks until someone writes to it. The kind of file must
  // be known before any reading, or the import would hang here.
  ASSERT_EQ(::mkfifo((t.dir.path / "pipe").c_str(), 0600), 0);
  const fs::path huge = t.dir.path / "huge.json";
  {
    // Creates the file empty, because resize_file needs one that exists.
    std::ofstream create(huge);
  }
  fs::resize_file(huge, kWorkspaceFileLimit + 1);  // sparse: costs no disk
  // /dev/zero never ends, so reading it to the end would not return. The large file is a single
  // byte over the limit.
  const std::pair<fs::path, std::string> cases[] = {
      {"/dev/zero", "Could not read the file: not a regular file"},
      {t.dir.path / "pipe", "Could not read the file: not a regular file"},
      {huge, "Could not read the file: the file is larger than 256 MiB"},
  };
  for (const auto& [path, error] : cases) {
    EXPECT_EQ(import_backup(t.context, path), std::unexpected(error)) << path;
  }
  EXPECT_EQ(stored(), small_workspace());
  // The refusal comes before the safety backup, so a file that can't be used leaves no trace.
  EXPECT_TRUE(names_in(backups()).empty());
}

TEST_F(ExportImportTest, ExportWritesTheStoredWorkspace) {
  const fs::path file = t.dir.path / "export.json";
  ASSERT_TRUE(export_backup(t.context, file));
  EXPECT_EQ(read_text(file), kSmallWorkspaceFile);
}

TEST_F(ExportImportTest, ExportFailuresCreateNothing) {
  // A missing parent folder is an error and is not created, so a mistyped path doesn't leave new
  // folders behind.
  EXPECT_EQ(export_backup(t.context, t.dir.path / "missing" / "export.json"),
            std::unexpected(std::string("Could not write the export file: No such file or directory")));
  EXPECT_FALSE(fs::exists(t.dir.path / "missing"));

  const fs::path folder = t.dir.path / "a-folder";
  fs::create_directory(folder);
  EXPECT_EQ(export_backup(t.context, folder),
            std::unexpected(std::string("Could not write the export file: Is a directory")));
  // What remains is the folder made above and the data folder. A temporary file left by the failed
  // exports would show up in this list.
  EXPECT_EQ(names_in(t.dir.path), (std::vector<std::string>{"a-folder", "com.brindleway.tickwell"}));
}

TEST_F(ExportImportTest, ImportsExportsBackupsAndSnapshots) {
  AppData other;
  other.projects.push_back({.id = "q", .name = "Work", .description = "", .notes = "",
                            .color = "#112233", .created_at = "c"});
  other.tasks.push_back({.id = "u", .project_id = "q", .title = "Call", .note = "", .due_date = "",
                         .priority = "medium", .completed = false, .created_at = "c",
                         .completed_at = std::nullopt});
  // Leaves out the notes list, the project's notes and the task's completedAt, remindAt and
  // repeat. They have to come in as empty or unset, so that older exports stay usable.
  const std::string other_file = R"({"projects":[{"id":"q","name":"Work","description":"","color":"#112233","createdAt":"c"}],)"
                                 R"("tasks":[{"id":"u","projectId":"q","title":"Call","note":"","dueDate":"","priority":"medium","completed":false,"createdAt":"c"}]})";
  // The keys stand in another order, and savedAt and device are no part of a workspace. Both must
  // be accepted, although a repeated or missing list is refused further down.
  const std::string snapshot = R"({"device": "laptop", "notes": [], "projects": [{"color":"#112233","createdAt":"c","description":"","id":"q","name":"Work","notes":""}],)"
                               R"("savedAt": 1700000000, "tasks": [{"completed":false,"completedAt":null,"createdAt":"c","dueDate":"","id":"u","note":"","priority":"medium","projectId":"q","title":"Call"}]})";
  struct Case {
    const char* name;
    std::string content;
    AppData expected;
  };
  const Case cases[] = {
      // Both written before tasks had a reminder time or repeat rule.
      {"an export without notes", other_file, other},
      {"a snapshot with savedAt and device", snapshot, other},
      {"a backup of the first workspace", std::string(kSmallWorkspaceFile), small_workspace()},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const fs::path file = t.dir.path / "import.json";
    write_text(file, c.content);
    // The cases run on one store, each replacing what the case before it imported, so the
    // workspace to be backed up is read anew every time.
    const auto before = stored();
    const auto backups_before = stored_numbers().size();
    // Gives the next safety backup a second of its own, and with it the highest number in the
    // folder, which back() relies on below.
    t.advance(1);

    auto imported = import_backup(t.context, file);
    ASSERT_TRUE(imported) << imported.error();
    EXPECT_EQ(imported->data, c.expected);
    EXPECT_EQ(stored(), c.expected);
    // The replaced workspace went to a fresh backup first, the one the answer names.
    ASSERT_EQ(stored_numbers().size(), backups_before + 1);
    EXPECT_EQ(imported->safety_backup, list_backups(backups()).back().path);
    EXPECT_EQ(read_workspace_file(imported->safety_backup), before);
  }
}

// An export of tasks with a reminder time and a repeat rule imports to the
// same workspace and exports again to the same bytes.
TEST_F(ExportImportTest, ReminderAndRepeatRoundTripThroughExportByteForByte) {
  AppData data = small_workspace();
  data.tasks[0].remind_at = "2024-02-01T08:30";
  data.tasks[0].repeat = "every 2 weeks";
  data.tasks[1].repeat = "yearly";
  ASSERT_TRUE(save_data(t.context, data));
  const fs::path first = t.dir.path / "first.json";
  ASSERT_TRUE(export_backup(t.context, first));
  const std::string text = read_text(first);
  // Pins where the two keys stand, after completedAt and in this order, as well as the
  // indentation. Comparing two exports with each other would not notice a change made to both.
  EXPECT_NE(text.find("\"completedAt\": null,\n      \"remindAt\": \"2024-02-01T08:30\",\n"
                      "      \"repeat\": \"every 2 weeks\"\n    }"),
            std::string::npos)
      << text;

  // Puts the plain workspace back first. Without this the store would already hold the expected
  // data, and an import that did nothing would pass.
  ASSERT_TRUE(save_data(t.context, small_workspace()));
  t.advance(1);
  auto imported = import_backup(t.context, first);
  ASSERT_TRUE(imported) << imported.error();
  EXPECT_EQ(stored(), data);
  const fs::path second = t.dir.path / "second.json";
  ASSERT_TRUE(export_backup(t.context, second));
  EXPECT_EQ(read_text(second), text);
}

// Undoing an import restores its safety backup, which is an import itself and
// takes a safety backup of its own, often within the same second: neither
// may replace the other, or the workspace to go back to would be lost.
TEST_F(ExportImportTest, ImportAndRestoreInOneSecondKeepBothWorkspaces) {
  const fs::path file = t.dir.path / "other.json";
  write_text(file, R"({"projects":[{"id":"q","name":"Work","description":"","color":"#112233","createdAt":"c"}],"tasks":[]})");
  const auto original = stored();

  auto imported = import_backup(t.context, file);
  ASSERT_TRUE(imported) << imported.error();
  // The safety backup is named after the current second, and this test never moves the clock.
  EXPECT_EQ(imported->safety_backup.filename(), "tickwell-safety-1700000000.json");
  ASSERT_EQ(imported->data.projects.size(), 1u);
  // Number 1700000000 is taken by the very file being restored. The new safety backup therefore
  // moves on to the next free number, 1700000001, instead of overwriting its source.
  auto restored = import_backup(t.context, imported->safety_backup);  // the same second
  ASSERT_TRUE(restored) << restored.error();
  EXPECT_EQ(restored->data, original);
  EXPECT_EQ(stored(), original);
  EXPECT_EQ(restored->safety_backup.filename(), "tickwell-safety-1700000001.json");
  // The two files now hold the two sides of the exchange: the first the original workspace, the
  // second the imported one.
  EXPECT_EQ(read_workspace_file(imported->safety_backup), original);
  EXPECT_EQ(read_workspace_file(restored->safety_backup), imported->data);

  // Redoing the import restores the restore's backup, and so on.
  auto again = import_backup(t.context, restored->safety_backup);
  ASSERT_TRUE(again) << again.error();
  EXPECT_EQ(again->data, imported->data);
  // The clock still reads 1700000000, but that number and the next are in use, so the search for a
  // free one ends at 1700000002.
  EXPECT_EQ(again->safety_backup.filename(), "tickwell-safety-1700000002.json");
}

TEST_F(ExportImportTest, AnImportBreakingAConstraintKeepsTheWorkspaceAndTheBackup) {
  const fs::path file = t.dir.path / "orphan.json";
  // Well-formed and complete, but its task belongs to a project that isn't there. It passes the
  // reading of the file and fails when the task is stored, by which time the safety backup has
  // been written.
  write_text(file, R"({"projects":[],"tasks":[{"id":"t","projectId":"gone","title":"Lost","note":"",)"
                   R"("dueDate":"","priority":"low","completed":false,"createdAt":"c"}]})");
  auto result = import_backup(t.context, file);
  ASSERT_FALSE(result);
  EXPECT_TRUE(result.error().starts_with("Could not save task 'Lost': ")) << result.error();
  // The file has no projects, so a half-finished import would have emptied the workspace. The
  // replacement takes effect as a whole or not at all.
  EXPECT_EQ(stored(), small_workspace());
  ASSERT_EQ(stored_numbers().size(), 1u);
  EXPECT_EQ(read_text(list_backups(backups()).back().path), kSmallWorkspaceFile);
}

TEST_F(ExportImportTest, AnInvalidImportChangesNothing) {
  struct Case {
    const char* name;
    std::string content;
  };
  // The repeated key is there because many JSON readers quietly keep the last of two equal keys.
  // Here that would hide the first list of tasks, so the file is refused.
  const Case cases[] = {
      {"not JSON", "this is not json"},
      {"truncated", std::string(kSmallWorkspaceFile).substr(0, 200)},
      {"no tasks", R"({"projects":[]})"},
      {"a key twice", R"({"projects":[],"tasks":[],"tasks":[]})"},
      {"an array", "[]"},
      {"not UTF-8", "{\"projects\":[],\"tasks\":[],\"x\":\"\xff\"}"},
      {"empty", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const fs::path file = t.dir.path / "bad.json";
    write_text(file, c.content);
    EXPECT_EQ(import_backup(t.context, file),
              std::unexpected(std::string("That file isn't a valid Tickwell export.")));
  }
  // A file that can't be read gets the system's reason, unlike one that was read and turned out to
  // be invalid.
  EXPECT_EQ(import_backup(t.context, t.dir.path / "absent.json"),
            std::unexpected(std::string("Could not read the file: No such file or directory")));
  EXPECT_EQ(stored(), small_workspace());
  // Files are checked before the safety backup is taken, so repeated bad attempts can't rotate
  // useful safety backups away.
  EXPECT_TRUE(stored_numbers().empty());
}

}  // namespace
}  // namespace tickwell::storage
