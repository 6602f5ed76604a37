// The sync folder's snapshot file: writing it after saves, reporting and loading it.
#include "sync_folder.hpp"

#include <cerrno>
#include <charconv>
#include <cstdlib>
#include <string_view>
#include <system_error>
#include <unordered_set>
#include <vector>

#include "backups.hpp"
#include "database.hpp"
#include "diagnostics.hpp"
#include "file_io.hpp"
#include "metadata.hpp"
#include "records_json.hpp"
#include "snapshot_compare.hpp"
#include "snapshot_text.hpp"
#include "sync_base.hpp"
#include "sync_conflicts.hpp"
#include "utf8.hpp"

namespace tickwell::storage {
namespace {

constexpr std::string_view kFolderKey = "sync_folder";
constexpr std::string_view kLastSeenKey = "sync_last_seen";
constexpr std::string_view kAutoMergeKey = "sync_auto_merge";
constexpr std::string_view kOutsideFolder = "the snapshot leads out of the sync folder";
constexpr std::string_view kUnreadableSnapshot = "That snapshot file isn't readable.";

// The folder that is set, or none when sync is off.
std::optional<std::filesystem::path> sync_folder(const Context& context) {
  auto folder = read_meta(context, kFolderKey);
  if (!folder || folder->empty()) return std::nullopt;
  return std::filesystem::path(*folder);
}

bool is_existing_directory(const std::filesystem::path& path) {
  // A NUL would make the system look at a shorter path than the one stored.
  if (path.native().find('\0') != std::string::npos) return false;
  std::error_code ec;
  return std::filesystem::is_directory(path, ec);  // follows links
}

// The snapshot's text. A peer of the sync service may put a symbolic link in
// its place; one that leads out of the folder is refused as unreadable, so no
// other file of the user's is read in as a workspace.
std::expected<std::string, std::string> read_snapshot_text(const std::filesystem::path& file) {
  // A NUL would make the system look at a shorter path than the one stored.
  if (file.native().find('\0') != std::string::npos) return std::unexpected(std::string("Invalid argument"));
  std::error_code ec;
  const auto folder = std::filesystem::canonical(file.parent_path().empty() ? "." : file.parent_path(), ec);
  if (ec) return std::unexpected(ec.message());
  const auto resolved = std::filesystem::canonical(file, ec);
  if (ec) return std::unexpected(ec.message());
  const auto inside = resolved.lexically_relative(folder);
  if (inside.empty() || *inside.begin() == "..") return std::unexpected(std::string(kOutsideFolder));
  // The resolved path, so that a link swapped after the check isn't followed.
  return read_file(resolved, kWorkspaceFileLimit);
}

void remember_last_seen(const Context& context, std::uint64_t saved_at) {
  (void)write_meta(context, kLastSeenKey, std::to_string(saved_at));
}

std::uint64_t read_last_seen(const Context& context) {
  auto text = read_meta(context, kLastSeenKey);
  if (!text) return 0;
  std::uint64_t value = 0;
  const char* end = text->data() + text->size();
  if (auto [ptr, error] = std::from_chars(text->data(), end, value); error == std::errc{} && ptr == end) {
    return value;
  }
  return 0;
}

struct SnapshotDocument {
  AppData data;
  SnapshotMeta meta;
};

std::optional<SnapshotDocument> read_snapshot_document(std::string_view text) {
  auto document = parse_json_strict(text);
  if (!document) return std::nullopt;
  auto data = app_data_from_json(*document);
  if (!data) return std::nullopt;
  SnapshotDocument read{.data = std::move(*data), .meta = {}};
  read.meta.saved_at = saved_at_of(*document);
  if (auto it = document->find("device"); it != document->end() && it->is_string()) {
    read.meta.device = it->get<std::string>();
  }
  return read;
}

// Whether a snapshot that differs from this device's workspace holds work
// this device has not seen. With a base the content decides: anything but
// the base came from another device, whatever its clock said. Without one
// (the first run of a version that keeps it, or a lost base) the snapshot is
// taken as seen only when its time is the one this device noted last. A file
// that is not a workspace holds nothing to keep.
bool holds_new_work(const Context& context, std::string_view text) {
  auto base = read_sync_mark_text(context, SyncMark::base);
  if (base && *base == text) return false;  // the usual case: untouched since
  auto incoming = read_snapshot_document(text);
  if (!incoming) return false;
  if (base) {
    if (auto known = read_snapshot_document(*base)) return incoming->data != known->data;
  }
  return incoming->meta.saved_at != read_last_seen(context);
}

// Writes the snapshot into the folder unless the one there is current or
// holds another device's work not yet merged here; "sync_last_seen" and the
// base follow what the folder holds. The error is the system's or the
// formatter's text.
std::expected<void, std::string> write_snapshot_into(const Context& context,
                                                     const std::filesystem::path& folder,
                                                     const AppData& data) {
  const std::filesystem::path file = snapshot_path(folder);
  if (auto text = read_snapshot_text(file)) {
    const SnapshotCheck existing = check_snapshot(*text, data);
    if (existing.current) {
      if (existing.saved_at) remember_last_seen(context, *existing.saved_at);
      // Equal to this workspace but not this device's own last write: the
      // other device holds the same, which makes it a shared state.
      if (read_sync_mark_text(context, SyncMark::base) != *text) {
        remember_sync_mark(context, SyncMark::shared, *text);
        remember_sync_mark(context, SyncMark::base, *text);
      }
      return {};
    }
    // Every caller comes through here (saves, start-up, choosing the folder),
    // so no path can replace work that has not been merged yet.
    if (holds_new_work(context, *text)) return {};
  }

  const std::uint64_t saved_at = now_epoch(context);
  auto text = render_snapshot(data, saved_at, device_name());
  if (!text) return std::unexpected(text.error());
  // A link in the snapshot's place is replaced, never written through; the
  // folder is shared, so a new snapshot gets the usual permissions.
  const WriteOptions shared{.new_file_mode = 0666, .links = LinkHandling::replace};
  if (auto written = write_file_atomic(file, *text, shared); !written) return written;
  remember_last_seen(context, saved_at);
  remember_sync_mark(context, SyncMark::base, *text);
  remember_written(context, data);
  return {};
}

template <typename R>
std::vector<R> present_in(const std::vector<R>& records, const std::vector<R>& other) {
  std::unordered_set<std::string_view> ids;
  for (const R& record : other) ids.insert(record.id);
  std::vector<R> kept;
  for (const R& record : records) {
    if (ids.contains(record.id)) kept.push_back(record);
  }
  return kept;
}

// A conflict copy is a version written beside another, from an older state
// than any this device knows: a record it lacks may never have reached it.
// Its base therefore only holds records that the copy holds, so a record
// missing from the copy counts as added here and stays.
AppData base_for_copy(const AppData& base, const AppData& copy) {
  return {.projects = present_in(base.projects, copy.projects),
          .tasks = present_in(base.tasks, copy.tasks),
          .notes = present_in(base.notes, copy.notes)};
}

// Moves a merged conflict copy into the backups folder under its own name
// (numbered when taken), never deleting it.
void keep_in_backups(const Context& context, const std::filesystem::path& file) {
  auto folder = backups_dir(context);
  if (!folder) {
    write_diagnostic("Tickwell conflict copy left in place: " + file.string() + " (" + folder.error() + ")");
    return;
  }
  const std::string name = file.filename().string();
  for (int n = 0; n < 1000; ++n) {
    const std::filesystem::path target = *folder / (n == 0 ? name : name + "." + std::to_string(n));
    const int error = rename_no_replace(file, target);
    if (error == 0) return;
    if (error == EEXIST) continue;
    if (error == EXDEV) {
      std::error_code ec;
      if (std::filesystem::exists(target, ec)) continue;
      if (std::filesystem::copy_file(file, target, ec) && std::filesystem::remove(file, ec)) return;
    }
    write_diagnostic("Tickwell conflict copy left in place: " + file.string() + " (" +
                     std::generic_category().message(error) + ")");
    return;
  }
}

}  // namespace

std::string device_name() {
  for (const char* name : {"COMPUTERNAME", "HOSTNAME"}) {
    const char* value = std::getenv(name);
    if (value && is_valid_utf8(value)) return value;
  }
  return "another device";
}

std::filesystem::path snapshot_path(const std::filesystem::path& folder) {
  return folder / "tickwell-workspace.json";
}

SnapshotMeta read_snapshot_meta(const std::filesystem::path& file) {
  auto text = read_snapshot_text(file);
  if (!text) return {};
  auto document = parse_json_strict(*text);
  if (!document) return {};
  SnapshotMeta meta;
  meta.saved_at = saved_at_of(*document);
  if (document->is_object()) {
    if (auto it = document->find("device"); it != document->end() && it->is_string()) {
      meta.device = it->get<std::string>();
    }
  }
  return meta;
}

SyncState get_sync_state(const Context& context) {
  SyncState state;
  if (auto folder = sync_folder(context)) {
    state.folder = folder->string();
    const std::filesystem::path file = snapshot_path(*folder);
    SnapshotMeta meta = read_snapshot_meta(file);
    state.remote_saved_at = meta.saved_at;
    state.remote_device = std::move(meta.device);
    if (auto text = read_snapshot_text(file)) {
      if (auto db = open_database_for_reading(context)) {
        if (auto data = read_data(db->get())) {
          state.new_to_device = !check_snapshot(*text, *data).current && holds_new_work(context, *text);
        }
      }
    }
    state.conflict_files = list_conflict_files(*folder).size();
  }
  state.last_seen = read_last_seen(context);
  state.auto_merge = read_meta(context, kAutoMergeKey) == "1";
  return state;
}

std::expected<void, std::string> set_sync_auto_merge(const Context& context, bool enabled) {
  if (auto writable = ensure_writable(context); !writable) return writable;
  return write_meta(context, kAutoMergeKey, enabled ? "1" : "0");
}

std::expected<void, std::string> set_sync_folder(const Context& context,
                                                 const std::optional<std::string>& folder) {
  if (auto writable = ensure_writable(context); !writable) return writable;
  if (!folder || folder->empty()) return write_meta(context, kFolderKey, "");
  if (!is_existing_directory(*folder)) {
    return std::unexpected(std::string("That folder could not be found."));
  }

  auto db = open_database_for_reading(context);
  if (!db) return std::unexpected(db.error());
  auto data = read_data(db->get());
  if (!data) return std::unexpected(data.error());
  db->reset();
  // The folder is stored only once it holds a current snapshot: a folder
  // whose snapshot can't be written must not make every later save and
  // every state report stumble over it, also after a restart.
  if (auto written = write_snapshot_into(context, *folder, *data); !written) {
    return std::unexpected("Could not write the snapshot: " + written.error());
  }
  return write_meta(context, kFolderKey, *folder);
}

void write_snapshot(const Context& context, const AppData& data) {
  auto folder = sync_folder(context);
  if (!folder || !is_existing_directory(*folder)) return;
  (void)write_snapshot_into(context, *folder, data);
}

std::expected<SyncMerge, std::string> merge_sync_snapshot(const Context& context) {
  if (auto writable = ensure_writable(context); !writable) return std::unexpected(writable.error());
  auto folder = sync_folder(context);
  if (!folder) return std::unexpected(std::string("Sync is not set up."));
  const std::filesystem::path file = snapshot_path(*folder);
  const std::vector<std::filesystem::path> copies = list_conflict_files(*folder);

  // The snapshot first, then the sync service's copies. A missing snapshot
  // is no error while copies wait; an unreadable copy stays where it is.
  std::optional<std::string> snapshot_text;
  std::vector<SnapshotDocument> sources;
  std::vector<bool> is_own;  // by source: the text this device wrote or took in last
  const std::optional<std::string> own_text = read_sync_mark_text(context, SyncMark::base);
  std::vector<std::filesystem::path> merged_copies;
  std::error_code ec;
  const bool snapshot_missing = !std::filesystem::exists(std::filesystem::symlink_status(file, ec));
  if (!snapshot_missing || copies.empty()) {
    auto text = read_snapshot_text(file);
    if (!text && text.error() == kOutsideFolder) return std::unexpected(std::string(kUnreadableSnapshot));
    if (!text) return std::unexpected("Could not read the snapshot: " + text.error());
    auto document = read_snapshot_document(*text);
    if (!document) return std::unexpected(std::string(kUnreadableSnapshot));
    sources.push_back(std::move(*document));
    is_own.push_back(own_text == *text);
    snapshot_text = std::move(*text);
  }
  for (const auto& copy : copies) {
    auto text = read_snapshot_text(copy);
    auto document = text ? read_snapshot_document(*text) : std::nullopt;
    if (!document) {
      write_diagnostic("Tickwell conflict copy skipped: " + copy.string() +
                       (text ? std::string(" (not a workspace)") : " (" + text.error() + ")"));
      continue;
    }
    sources.push_back(std::move(*document));
    is_own.push_back(own_text == *text);
    merged_copies.push_back(copy);
  }

  auto db = open_database(context);
  if (!db) return std::unexpected(db.error());
  auto current = read_data(db->get());
  if (!current) return std::unexpected(current.error());
  auto backed_up = write_backup_now(context, *current, BackupKind::safety);
  if (!backed_up) return std::unexpected(backed_up.error());

  const bool snapshot_is_own = snapshot_text && own_text == *snapshot_text;
  const std::optional<AppData> shared = read_sync_mark(context, SyncMark::shared);
  const std::optional<AppData> own = read_sync_mark(context, SyncMark::base);
  const WriteOrigins origins = read_write_origins(context);
  const std::string here = device_name();
  SyncMerge merge;
  AppData result = std::move(*current);
  for (std::size_t i = 0; i < sources.size(); ++i) {
    const SnapshotDocument& source = sources[i];
    // This device's own last snapshot (the sync service may keep it as a
    // copy) grew from itself. Any other starts from the state chosen, less
    // what the other device never received from here: a record of this
    // device missing there is no removal, nor a field in its older form an
    // undoing.
    std::optional<AppData> base;
    if (is_own[i] && own) {
      base = *own;
    } else if (const AppData* chosen = choose_merge_base(shared ? &*shared : nullptr, own ? &*own : nullptr,
                                                         source.data)) {
      base = seen_by_other(*chosen, shared ? &*shared : nullptr, origins, source.data);
    }
    const bool is_copy = i > 0 || !snapshot_text;
    if (is_copy && base) base = base_for_copy(*base, source.data);
    MergeResult step = merge_workspaces(base ? &*base : nullptr, result, source.data, here);
    result = std::move(step.data);
    add_summary(merge.summary, step.summary);
    if (merge.device.empty() && source.meta.device) merge.device = *source.meta.device;
  }
  if (auto stored = write_data(db->get(), result); !stored) return std::unexpected(stored.error());
  db->reset();

  // The merged snapshot is now seen here, so the result replaces it and the
  // other device finds its own work merged with this one's.
  if (snapshot_text && !snapshot_is_own) {
    remember_sync_mark(context, SyncMark::shared, *snapshot_text);
    remember_sync_mark(context, SyncMark::base, *snapshot_text);
  }
  if (auto written = write_snapshot_into(context, *folder, result); !written) {
    // The workspace is merged all the same; the next save tries again.
    const SnapshotMeta meta = snapshot_text ? read_snapshot_meta(file) : SnapshotMeta{};
    remember_last_seen(context, meta.saved_at.value_or(now_epoch(context)));
    write_diagnostic("Tickwell snapshot not refreshed after a merge: " + written.error());
  }
  for (const auto& copy : merged_copies) keep_in_backups(context, copy);
  merge.conflict_files = merged_copies.size();

  auto reread = open_database_for_reading(context);
  if (!reread) return std::unexpected(reread.error());
  auto stored = read_data(reread->get());
  if (!stored) return std::unexpected(stored.error());
  merge.data = std::move(*stored);
  merge.safety_backup = std::move(*backed_up);
  return merge;
}

std::expected<Replaced, std::string> load_sync_snapshot(const Context& context) {
  auto merged = merge_sync_snapshot(context);
  if (!merged) return std::unexpected(merged.error());
  return Replaced{std::move(merged->data), std::move(merged->safety_backup)};
}

}  // namespace tickwell::storage
