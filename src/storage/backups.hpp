// Rolling automatic backups, export and import of the workspace file format.
#pragma once

#include <cstdint>
#include <expected>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "context.hpp"
#include "database.hpp"
#include "records.hpp"
#include "sqlite_handle.hpp"

namespace tickwell::storage {

// Automatic backups are taken after saves ("tickwell-backup-{seconds}.json");
// safety backups keep the workspace that an import or a snapshot load
// replaced ("tickwell-safety-{seconds}.json"). Both are in the workspace file
// format in the same folder, and each kind keeps its own newest 15, so that
// many loads never push out the backups of what the user saved.
enum class BackupKind { automatic, safety };

struct Backup {
  std::uint64_t number = 0;  // seconds since the epoch, from the file name
  std::filesystem::path path;
  BackupKind kind = BackupKind::automatic;
};

// The backups folder, created when missing.
std::expected<std::filesystem::path, std::string> backups_dir(const Context& context);

// Counted backups of both kinds sorted by number, oldest first (equal numbers
// in listing order); an unlistable folder gives none.
std::vector<Backup> list_backups(const std::filesystem::path& folder);

// Writes one backup of the kind now and keeps the newest 15 of that kind;
// answers with the file written. A safety backup never replaces another one:
// when its second's name is taken it takes the next free number, so an import
// and the restore that takes it back within one second keep both workspaces.
std::expected<std::filesystem::path, std::string> write_backup_now(const Context& context, const AppData& data,
                                                  BackupKind kind = BackupKind::automatic);

// After a save: a backup when none exists or the newest is 30 minutes old.
// Failures only reach standard error.
void run_automatic_backup(const Context& context, const AppData& data);
// The same, for a caller that doesn't hold the workspace: `read` gives it, and
// is called only when a backup is due.
void run_automatic_backup(const Context& context,
                          const std::function<std::expected<AppData, std::string>()>& read);

// Backs up the stored workspace whatever the age of the newest backup, then
// replaces it with `incoming`. Import and snapshot loading both go through
// here, so neither can replace a workspace that was not backed up first. The
// connection is handed back for reading the result, with the backup's path.
struct BackedUpConnection {
  SharedConnection db;
  std::filesystem::path safety_backup;
};
std::expected<BackedUpConnection, std::string> replace_after_backup(const Context& context,
                                                                    const AppData& incoming);

// The workspace stored by an import or a snapshot load, and the safety backup
// of the one it replaced (what an undo of the replacement restores).
struct Replaced {
  AppData data;
  std::filesystem::path safety_backup;
  bool operator==(const Replaced&) const = default;
};

std::expected<void, std::string> export_backup(const Context& context,
                                               const std::filesystem::path& path);
std::expected<Replaced, std::string> import_backup(const Context& context,
                                                   const std::filesystem::path& path);

}  // namespace tickwell::storage
