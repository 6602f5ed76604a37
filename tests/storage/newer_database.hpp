// A database as a later version of Tickwell might leave it: a higher schema
// version, a column of its own filled on every task and a table of its own.
#pragma once

#include <filesystem>
#include <optional>
#include <string>

#include <gtest/gtest.h>
#include <sqlite3.h>

#include "storage/database.hpp"
#include "storage/metadata.hpp"
#include "storage/sample_workspace.hpp"
#include "storage/workspace.hpp"

namespace tickwell::test {

inline constexpr int kLaterSchemaVersion = 7;

// Stores `data` (and the settings given) the usual way, then lays the file out
// as the later version would. Every connection is closed at the end, so the
// database is one file, without its log and shared-memory files.
inline void make_newer_database(const std::filesystem::path& data_dir, const storage::AppData& data,
                                const std::optional<std::string>& sync_folder = std::nullopt) {
  {
    const storage::Context maker{.data_dir = data_dir};  // a slot of its own, closed at the end
    ASSERT_TRUE(storage::save_data(maker, data));
    if (sync_folder) {
      ASSERT_TRUE(storage::write_meta(maker, "sync_folder", *sync_folder));
    }
    ASSERT_TRUE(storage::write_meta(maker, "quick_capture_shortcut", "Ctrl+Alt+J"));
  }
  sqlite3* raw = nullptr;
  ASSERT_EQ(sqlite3_open((data_dir / "tickwell.sqlite3").c_str(), &raw), SQLITE_OK);
  storage::Connection db(raw);
  const std::string script =
      "ALTER TABLE tasks ADD COLUMN estimate_minutes INTEGER NOT NULL DEFAULT 0;"
      "UPDATE tasks SET estimate_minutes = 30 + position;"
      "CREATE TABLE labels (id TEXT PRIMARY KEY, name TEXT NOT NULL);"
      "INSERT INTO labels VALUES ('l1', 'Errand');"
      "PRAGMA user_version = " + std::to_string(kLaterSchemaVersion) + ";";
  ASSERT_TRUE(storage::execute_sql(db.get(), script.c_str()));
}

// The database as it lies on disk: the main file's bytes and whether SQLite's
// two companion files are there.
struct DatabaseFiles {
  std::string main;
  bool log = false;
  bool shared_memory = false;
  bool operator==(const DatabaseFiles&) const = default;
};

inline DatabaseFiles database_files(const std::filesystem::path& data_dir) {
  const auto file = data_dir / "tickwell.sqlite3";
  return {.main = read_text(file),
          .log = std::filesystem::exists(data_dir / "tickwell.sqlite3-wal"),
          .shared_memory = std::filesystem::exists(data_dir / "tickwell.sqlite3-shm")};
}

}  // namespace tickwell::test
