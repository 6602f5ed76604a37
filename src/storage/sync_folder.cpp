// The sync folder's snapshot file: writing it after saves, reporting and loading it.
#include "sync_folder.hpp"

#include <charconv>
#include <cstdlib>
#include <string_view>
#include <system_error>

#include "backups.hpp"
#include "database.hpp"
#include "diagnostics.hpp"
#include "file_io.hpp"
#include "metadata.hpp"
#include "records_json.hpp"
#include "snapshot_compare.hpp"
#include "snapshot_text.hpp"
#include "utf8.hpp"

namespace tickwell::storage {
namespace {

constexpr std::string_view kFolderKey = "sync_folder";
constexpr std::string_view kLastSeenKey = "sync_last_seen";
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

// Writes the snapshot into the folder unless the one there is current; either
// way "sync_last_seen" follows. The error is the system's or the formatter's text.
std::expected<void, std::string> write_snapshot_into(const Context& context,
                                                     const std::filesystem::path& folder,
                                                     const AppData& data) {
  const std::filesystem::path file = snapshot_path(folder);
  if (auto text = read_snapshot_text(file)) {
    const SnapshotCheck existing = check_snapshot(*text, data);
    if (existing.current) {
      if (existing.saved_at) remember_last_seen(context, *existing.saved_at);
      return {};
    }
  }

  const std::uint64_t saved_at = now_epoch(context);
  auto text = render_snapshot(data, saved_at, device_name());
  if (!text) return std::unexpected(text.error());
  // A link in the snapshot's place is replaced, never written through; the
  // folder is shared, so a new snapshot gets the usual permissions.
  const WriteOptions shared{.new_file_mode = 0666, .links = LinkHandling::replace};
  if (auto written = write_file_atomic(file, *text, shared); !written) return written;
  remember_last_seen(context, saved_at);
  return {};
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
    SnapshotMeta meta = read_snapshot_meta(snapshot_path(*folder));
    state.remote_saved_at = meta.saved_at;
    state.remote_device = std::move(meta.device);
  }
  if (auto text = read_meta(context, kLastSeenKey)) {
    std::uint64_t value = 0;
    const char* end = text->data() + text->size();
    if (auto [ptr, error] = std::from_chars(text->data(), end, value);
        error == std::errc{} && ptr == end) {
      state.last_seen = value;
    }
  }
  return state;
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

std::expected<Replaced, std::string> load_sync_snapshot(const Context& context) {
  if (auto writable = ensure_writable(context); !writable) return std::unexpected(writable.error());
  auto folder = sync_folder(context);
  if (!folder) return std::unexpected(std::string("Sync is not set up."));
  const std::filesystem::path file = snapshot_path(*folder);

  auto text = read_snapshot_text(file);
  if (!text && text.error() == kOutsideFolder) return std::unexpected(std::string(kUnreadableSnapshot));
  if (!text) return std::unexpected("Could not read the snapshot: " + text.error());
  auto document = parse_json_strict(*text);
  if (!document) return std::unexpected(std::string(kUnreadableSnapshot));
  auto incoming = app_data_from_json(*document);
  if (!incoming) return std::unexpected(std::string(kUnreadableSnapshot));

  auto replaced = replace_after_backup(context, *incoming);
  if (!replaced) return std::unexpected(replaced.error());

  // The workspace is replaced now; failing to note the snapshot's time must
  // not make the page believe the load failed.
  const std::uint64_t saved_at =
      read_snapshot_meta(file).saved_at.value_or(now_epoch(context));
  if (auto noted = write_meta(context, kLastSeenKey, std::to_string(saved_at)); !noted) {
    write_diagnostic("Tickwell sync time not recorded: " + noted.error());
  }
  auto stored = read_data(replaced->db.get());
  if (!stored) return std::unexpected(stored.error());
  return Replaced{std::move(*stored), std::move(replaced->safety_backup)};
}

}  // namespace tickwell::storage
