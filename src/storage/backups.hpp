// Rolling automatic backups, export and import of the workspace file format.
#pragma once

#include <cstdint>
#include <expected>
#include <filesystem>
#include <string>
#include <vector>

#include "context.hpp"
#include "database.hpp"
#include "records.hpp"
#include "sqlite_handle.hpp"

namespace tickwell::storage {

struct Backup {
  std::uint64_t number = 0;  // seconds since the epoch, from the file name
  std::filesystem::path path;
};

// The backups folder, created when missing.
std::expected<std::filesystem::path, std::string> backups_dir(const Context& context);

// Counted backups sorted by number, oldest first; an unlistable folder gives none.
std::vector<Backup> list_backups(const std::filesystem::path& folder);

// Writes one backup now and keeps the newest 15.
std::expected<void, std::string> write_backup_now(const Context& context, const AppData& data);

// After a save: a backup when none exists or the newest is 30 minutes old.
// Failures only reach standard error.
void run_automatic_backup(const Context& context, const AppData& data);

// Backs up the stored workspace whatever the age of the newest backup, then
// replaces it with `incoming`. Import and snapshot loading both go through
// here, so neither can replace a workspace that was not backed up first. The
// connection is handed back for reading the result.
std::expected<SharedConnection, std::string> replace_after_backup(const Context& context,
                                                           const AppData& incoming);

std::expected<void, std::string> export_backup(const Context& context,
                                               const std::filesystem::path& path);
std::expected<AppData, std::string> import_backup(const Context& context,
                                                  const std::filesystem::path& path);

}  // namespace tickwell::storage
