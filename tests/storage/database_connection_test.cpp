// The one database connection a context keeps: lent again while it works,
// opened afresh when it can't be used, and a read-only fallback for loading
// from a disk that takes no writes.
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/wait.h>
#include <unistd.h>

#include "storage/database.hpp"
#include "storage/metadata.hpp"
#include "storage/sample_workspace.hpp"
#include "storage/temp_dir.hpp"
#include "storage/workspace.hpp"

namespace tickwell::storage {
namespace {

namespace fs = std::filesystem;
using test::small_workspace;

AppData one_more_task(AppData data) {
  data.tasks.push_back({.id = "t3", .project_id = "p1", .title = "Paint", .note = std::string(20000, 'p'),
                        .due_date = "", .priority = "medium", .completed = false,
                        .created_at = "2024-01-07T00:00:00.000Z", .completed_at = std::nullopt});
  return data;
}

TEST(DatabaseConnection, OneConnectionServesEveryOperation) {
  test::TestContext t;
  auto first = open_database(t.context);
  ASSERT_TRUE(first) << first.error();
  sqlite3* db = first->get();
  first->reset();

  ASSERT_TRUE(save_data(t.context, small_workspace()));
  ASSERT_TRUE(write_meta(t.context, "sync_folder", ""));
  const Context copy = t.context;  // copies share it
  for (const auto& again : {open_database(t.context), open_database_for_reading(t.context),
                            open_database(copy)}) {
    ASSERT_TRUE(again);
    EXPECT_EQ(again->get(), db);
  }
  // Per-connection settings are in force on the kept connection.
  auto query = prepare_statement(db, "PRAGMA foreign_keys");
  ASSERT_TRUE(query);
  ASSERT_EQ(sqlite3_step(query->get()), SQLITE_ROW);
  EXPECT_EQ(sqlite3_column_int(query->get(), 0), 1);
}

TEST(DatabaseConnection, AnUnusableConnectionIsOpenedAgain) {
  test::TestContext t;
  ASSERT_TRUE(save_data(t.context, small_workspace()));
  auto held = open_database(t.context);
  ASSERT_TRUE(held);

  // A transaction left open: the next operation must not join it.
  ASSERT_TRUE(execute_sql(held->get(), "BEGIN IMMEDIATE"));
  auto fresh = open_database(t.context);
  ASSERT_TRUE(fresh) << fresh.error();
  EXPECT_NE(fresh->get(), held->get());
  ASSERT_TRUE(execute_sql(held->get(), "ROLLBACK"));  // the lent one stays valid while held
  held->reset();
  fresh->reset();
  EXPECT_EQ(load_data(t.context, std::nullopt), small_workspace());

  // The file removed under the connection (a restore by hand, a sync tool):
  // the next operation works on the file that is there now.
  for (const char* name : {"tickwell.sqlite3", "tickwell.sqlite3-wal", "tickwell.sqlite3-shm"}) {
    fs::remove(t.data_dir() / name);
  }
  EXPECT_EQ(load_data(t.context, std::nullopt), AppData{});
  ASSERT_TRUE(save_data(t.context, one_more_task(small_workspace())));
  EXPECT_TRUE(fs::exists(t.data_dir() / "tickwell.sqlite3"));
  test::TestContext reader;
  reader.context.data_dir = t.context.data_dir;
  EXPECT_EQ(load_data(reader.context, std::nullopt), one_more_task(small_workspace()));
}

// Runs `body` in a child process with a private mount namespace, where it may
// mount a read-only view or a tiny file system without touching the machine.
// The body answers the failures it found, one per line; the test is skipped
// where the system refuses the namespace (no privilege).
struct ChildOutcome {
  bool skipped = false;
  std::string failures;
};

ChildOutcome in_private_mounts(const std::function<std::string()>& body) {
  int pipe_ends[2];
  if (::pipe(pipe_ends) != 0) return {false, "pipe failed"};
  const pid_t child = ::fork();
  if (child == 0) {
    ::close(pipe_ends[0]);
    std::string report;
    if (::unshare(CLONE_NEWNS) != 0 || ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) {
      report = "SKIP " + std::string(std::strerror(errno));
    } else {
      report = body();
    }
    (void)!::write(pipe_ends[1], report.data(), report.size());
    ::_exit(0);
  }
  ::close(pipe_ends[1]);
  std::string report;
  char buffer[4096];
  for (ssize_t got; (got = ::read(pipe_ends[0], buffer, sizeof buffer)) > 0;) report.append(buffer, got);
  ::close(pipe_ends[0]);
  int status = 0;
  ::waitpid(child, &status, 0);
  if (!WIFEXITED(status)) return {false, "the child process crashed\n" + report};
  if (report.starts_with("SKIP ")) return {true, report.substr(5)};
  return {false, report};
}

// Collects failed checks as lines of text.
struct Checks {
  std::string failures;
  void operator()(bool ok, const std::string& what) {
    if (!ok) failures += what + "\n";
  }
};

bool make_read_only(const fs::path& folder) {
  return ::mount(folder.c_str(), folder.c_str(), nullptr, MS_BIND, nullptr) == 0 &&
         ::mount(nullptr, folder.c_str(), nullptr, MS_REMOUNT | MS_BIND | MS_RDONLY, nullptr) == 0;
}

TEST(DatabaseConnection, AReadOnlyDiskStillShowsTheWorkspace) {
  test::TestContext t;
  const ChildOutcome outcome = in_private_mounts([&]() -> std::string {
    Checks check;
    {
      test::TestContext before;
      before.context.data_dir = t.context.data_dir;
      check(save_data(before.context, small_workspace()).has_value(), "the first save failed");
      check(write_meta(before.context, "sync_folder", "").has_value(), "storing a setting failed");
    }  // closed: the next start finds only the database file
    if (!make_read_only(t.data_dir())) return "SKIP read-only bind mount refused: " + std::string(std::strerror(errno));

    const std::string probe = (t.data_dir() / "probe").string();
    check(::access(t.data_dir().c_str(), F_OK) == 0 && std::ofstream(probe).fail(), "the folder still takes files");
    test::TestContext after;  // as after a restart
    after.context.data_dir = t.context.data_dir;
    auto loaded = load_data(after.context, std::nullopt);
    check(loaded.has_value(), "load failed: " + (loaded ? std::string() : loaded.error()));
    check(loaded && *loaded == small_workspace(), "load gave another workspace");
    check(read_meta(after.context, "sync_folder") == std::optional<std::string>(""), "read_meta failed");

    auto saved = save_data(after.context, one_more_task(small_workspace()));
    check(!saved.has_value(), "a save on a read-only disk succeeded");
    if (!saved) {
      check(saved.error().starts_with("Could not "), "a save failed without its lead text: " + saved.error());
    }
    auto written = write_meta(after.context, "sync_folder", "x");
    check(!written.has_value(), "a setting was stored on a read-only disk");
    auto again = load_data(after.context, std::nullopt);
    check(again && *again == small_workspace(), "a load after the failed save failed");
    return check.failures;
  });
  if (outcome.skipped) GTEST_SKIP() << outcome.failures;
  EXPECT_EQ(outcome.failures, "");
}

// Writes to the file until the disk takes no more.
void fill_disk(const fs::path& file) {
  std::ofstream filler(file, std::ios::binary | std::ios::app);
  const std::string block(16 * 1024, 'f');
  for (int i = 0; i < 1024 && filler.write(block.data(), block.size()); ++i) filler.flush();
}

TEST(DatabaseConnection, AFullDiskFailsSavesButNotLoads) {
  test::TestContext t;
  const ChildOutcome outcome = in_private_mounts([&]() -> std::string {
    Checks check;
    fs::create_directories(t.data_dir());
    if (::mount("tmpfs", t.data_dir().c_str(), "tmpfs", 0, "size=2m") != 0) {
      return "SKIP tmpfs mount refused: " + std::string(std::strerror(errno));
    }
    AppData big = small_workspace();
    for (int i = 0; i < 200; ++i) {
      big.notes.push_back({.id = "big" + std::to_string(i), .project_id = "p1", .title = "t",
                           .body = std::string(8000, 'b'), .created_at = "c", .updated_at = "u"});
    }
    {
      test::TestContext running;
      running.context.data_dir = t.context.data_dir;
      check(save_data(running.context, small_workspace()).has_value(), "the first save failed");
      fill_disk(t.data_dir() / "filler");
      auto saved = save_data(running.context, big);
      check(!saved.has_value(), "a save on a full disk succeeded");
      if (!saved) check(saved.error().starts_with("Could not "), "no lead text: " + saved.error());

      fill_disk(t.data_dir() / "filler");  // what the failed save gave back
      auto loaded = load_data(running.context, std::nullopt);
      check(loaded && *loaded == small_workspace(),
            "load on a full disk: " + (loaded ? std::string("another workspace") : loaded.error()));
    }
    fill_disk(t.data_dir() / "filler");
    test::TestContext after;  // the next start, while the disk is still full
    after.context.data_dir = t.context.data_dir;
    auto fresh = load_data(after.context, std::nullopt);
    check(fresh && *fresh == small_workspace(),
          "load after a restart on a full disk: " + (fresh ? std::string("another workspace") : fresh.error()));
    check(!save_data(after.context, big).has_value(), "a save after the restart succeeded");
    return check.failures;
  });
  if (outcome.skipped) GTEST_SKIP() << outcome.failures;
  EXPECT_EQ(outcome.failures, "");
}

}  // namespace
}  // namespace tickwell::storage
