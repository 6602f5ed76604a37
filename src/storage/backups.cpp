// Automatic backups with spacing and rotation, export and import.
#include "backups.hpp"

#include <algorithm>
#include <charconv>
#include <optional>
#include <string_view>
#include <system_error>

#include "database.hpp"
#include "diagnostics.hpp"
#include "file_io.hpp"
#include "records_json.hpp"
#include "utf8.hpp"

namespace tickwell::storage {
namespace {

constexpr std::string_view kBackupPrefix = "tickwell-backup-";
constexpr std::string_view kSafetyPrefix = "tickwell-safety-";
constexpr std::string_view kBackupSuffix = ".json";
constexpr std::size_t kKeptBackups = 15;
constexpr std::uint64_t kBackupSpacingSeconds = 1800;

std::string_view prefix_of(BackupKind kind) {
  return kind == BackupKind::safety ? kSafetyPrefix : kBackupPrefix;
}

// The number in a backup's file name of that kind, or none when the name
// doesn't count as one.
std::optional<std::uint64_t> backup_number(std::string_view name, BackupKind kind) {
  const std::string_view prefix = prefix_of(kind);
  // The length test comes before the slicing below: it keeps prefix and suffix from overlapping,
  // so the digit count can't wrap below zero. "tickwell-backup-1700000000.json" passes and leaves
  // "1700000000".
  if (!is_valid_utf8(name) || name.size() < prefix.size() + kBackupSuffix.size() ||
      !name.starts_with(prefix) || !name.ends_with(kBackupSuffix)) {
    return std::nullopt;
  }
  std::string_view digits = name.substr(prefix.size(), name.size() - prefix.size() - kBackupSuffix.size());
  // One leading plus is dropped because from_chars doesn't accept it: "+12" counts as 12, while
  // "++12" fails the digit test below.
  if (digits.starts_with('+')) digits.remove_prefix(1);
  if (digits.empty() || !std::ranges::all_of(digits, [](char c) { return c >= '0' && c <= '9'; })) {
    return std::nullopt;
  }
  std::uint64_t number = 0;
  const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), number);
  if (error != std::errc{} || end != digits.data() + digits.size()) return std::nullopt;  // too big
  return number;
}

// The workspace file format: declared key order, two-space indent, no final line break.
std::expected<std::string, std::string> format_workspace(const AppData& data) {
  return dump_json(to_json(data), 2);
}

}  // namespace

std::expected<std::filesystem::path, std::string> backups_dir(const Context& context) {
  if (!context.data_dir) return std::unexpected(context.data_dir.error());
  std::filesystem::path folder = *context.data_dir / "backups";
  // The data folder comes first because the backups folder lies inside it; each must succeed
  // before the path is handed out.
  for (const auto& private_folder : {*context.data_dir, folder}) {
    if (auto made = ensure_private_directory(private_folder); !made) {
      return std::unexpected("Could not create the backups directory: " + made.error());
    }
  }
  return folder;
}

std::vector<Backup> list_backups(const std::filesystem::path& folder) {
  std::vector<Backup> backups;
  std::error_code ec;
  std::filesystem::directory_iterator it(folder, ec);
  // An error while opening or advancing ends the loop without failing the call, so entries
  // gathered up to then are still returned.
  for (; !ec && it != std::filesystem::directory_iterator(); it.increment(ec)) {
    const std::filesystem::path& path = it->path();
    // The two prefixes differ, so a name matches at most one kind and enters the list once.
    for (const BackupKind kind : {BackupKind::automatic, BackupKind::safety}) {
      if (auto number = backup_number(path.filename().native(), kind)) {
        backups.push_back(Backup{*number, path, kind});
      }
    }
  }
  std::ranges::stable_sort(backups, {}, &Backup::number);
  return backups;
}

std::expected<std::filesystem::path, std::string> write_backup_now(const Context& context,
                                                                   const AppData& data, BackupKind kind) {
  auto folder = backups_dir(context);
  if (!folder) return std::unexpected(folder.error());
  // Only this kind rotates: safety backups never push out automatic ones.
  std::vector<Backup> backups = list_backups(*folder);
  std::erase_if(backups, [&](const Backup& b) { return b.kind != kind; });
  const std::uint64_t now = now_epoch(context);

  // The text is complete before a file is written or removed, so a workspace that can't be
  // serialized leaves the folder's backups as they were.
  auto text = format_workspace(data);
  if (!text) return std::unexpected("Could not serialize a backup: " + text.error());
  const auto path_for = [&](std::uint64_t number) {
    return *folder / (std::string(prefix_of(kind)) + std::to_string(number) + std::string(kBackupSuffix));
  };
  Backup written{now, path_for(now), kind};
  if (kind == BackupKind::safety) {
    std::error_code ec;
    // If 100 and 101 are taken at second 100, the backup becomes 102. An error from exists reads
    // as "not there" and ends the search; the upper bound keeps the number from wrapping to zero.
    while (std::filesystem::exists(written.path, ec) && written.number < UINT64_MAX) {
      written.number += 1;
      written.path = path_for(written.number);
    }
  }
  // Writing comes before the rotation, so a failed write costs no older backup.
  if (auto saved = write_file_atomic(written.path, *text); !saved) {
    return std::unexpected("Could not write a backup: " + saved.error());
  }

  // A backup taken in the same second replaced the file of that name; its old
  // entry must not stay in the list, or the rotation could delete the new file.
  std::erase_if(backups, [&](const Backup& b) { return b.path == written.path; });
  // Appended, not sorted in: the rotation removes the oldest of the earlier
  // backups even when the clock now reads before some of them.
  std::filesystem::path written_path = written.path;
  backups.push_back(std::move(written));
  // Fifteen earlier backups plus the new one make 16, so the excess is 1 and index 0, the lowest
  // number, goes. The new file is last in the list and the newest 15 entries are spared, so it is
  // never the one removed.
  const std::size_t excess = backups.size() > kKeptBackups ? backups.size() - kKeptBackups : 0;
  for (std::size_t i = 0; i < excess; ++i) {
    std::error_code ignored;
    // A file that can't be removed doesn't fail the backup; it is listed and counted again the
    // next time.
    std::filesystem::remove(backups[i].path, ignored);
  }
  return written_path;
}

void run_automatic_backup(const Context& context, const AppData& data) {
  // The workspace is copied only if the callback runs. Capturing by reference is sound because the
  // callback is used before this call returns.
  run_automatic_backup(context, [&data]() -> std::expected<AppData, std::string> { return data; });
}

void run_automatic_backup(const Context& context,
                          const std::function<std::expected<AppData, std::string>()>& read) {
  auto folder = backups_dir(context);
  if (!folder) {
    write_diagnostic("Tickwell backup skipped: " + folder.error());
    return;
  }
  // The spacing counts the backups of saves only; a safety backup holds the
  // workspace that was replaced, not the one being saved.
  std::vector<Backup> backups = list_backups(*folder);
  std::erase_if(backups, [](const Backup& b) { return b.kind != BackupKind::automatic; });
  if (!backups.empty()) {
    const std::int64_t now = context.clock ? context.clock() : system_clock_seconds();
    if (now < 0) return;  // a clock before the epoch can't tell the age
    // The list is sorted by number and erasing keeps that order, so the last entry is the newest.
    const std::uint64_t newest = backups.back().number;
    const std::uint64_t seconds = static_cast<std::uint64_t>(now);
    // A newest number ahead of the clock gives age 0, as the unsigned subtraction would otherwise
    // wrap to a huge age. With newest 10000, second 11799 gives 1799 and returns, while 11800
    // gives 1800 and goes on to the backup.
    const std::uint64_t age = seconds > newest ? seconds - newest : 0;
    if (age < kBackupSpacingSeconds) return;
  }
  // Reading waits until the spacing test has passed, so a save that needs no backup doesn't pay
  // for loading the workspace.
  auto data = read();
  if (!data) {
    write_diagnostic("Tickwell backup skipped: " + data.error());
    return;
  }
  if (auto written = write_backup_now(context, *data); !written) {
    write_diagnostic("Tickwell backup skipped: " + written.error());
  }
}

std::expected<void, std::string> export_backup(const Context& context,
                                               const std::filesystem::path& path) {
  auto db = open_database_for_reading(context);
  if (!db) return std::unexpected(db.error());
  auto data = read_data(db->get());
  if (!data) return std::unexpected(data.error());
  // The workspace is in memory by now, so this hold on the connection is given up before the
  // formatting and the file write.
  db->reset();

  auto text = format_workspace(*data);
  if (!text) return std::unexpected("Could not serialize your data: " + text.error());
  if (auto saved = write_file_atomic(path, *text); !saved) {
    return std::unexpected("Could not write the export file: " + saved.error());
  }
  return {};
}

std::expected<BackedUpConnection, std::string> replace_after_backup(const Context& context,
                                                                    const AppData& incoming) {
  auto db = open_database(context);
  if (!db) return std::unexpected(db.error());
  auto current = read_data(db->get());
  if (!current) return std::unexpected(current.error());
  // The order matters here: a failure to open, read or back up returns before write_data, with the
  // stored workspace still in place. Reading and replacing use the same connection.
  auto backed_up = write_backup_now(context, *current, BackupKind::safety);
  if (!backed_up) return std::unexpected(backed_up.error());
  if (auto stored = write_data(db->get(), incoming); !stored) {
    return std::unexpected(stored.error());
  }
  // The connection moves to the caller, which can read the result back without opening the
  // database again.
  return BackedUpConnection{std::move(*db), std::move(*backed_up)};
}

std::expected<Replaced, std::string> import_backup(const Context& context,
                                                   const std::filesystem::path& path) {
  // The writable check, the size-limited read, the parse and the conversion all precede the
  // replacement, so a file that fails one of them changes nothing and leaves no safety backup
  // behind.
  if (auto writable = ensure_writable(context); !writable) return std::unexpected(writable.error());
  auto text = read_file(path, kWorkspaceFileLimit);
  if (!text) return std::unexpected("Could not read the file: " + text.error());
  auto document = parse_json_strict(*text);
  if (!document) return std::unexpected(std::string("That file isn't a valid Tickwell export."));
  auto incoming = app_data_from_json(*document);
  if (!incoming) return std::unexpected(std::string("That file isn't a valid Tickwell export."));

  auto replaced = replace_after_backup(context, *incoming);
  if (!replaced) return std::unexpected(replaced.error());
  // The answer is read back from the database rather than taken from the parsed file, so the
  // caller gets the workspace as it was stored.
  auto stored = read_data(replaced->db.get());
  if (!stored) return std::unexpected(stored.error());
  return Replaced{std::move(*stored), std::move(replaced->safety_backup)};
}

}  // namespace tickwell::storage
