#include "sync_base.hpp"

#include <filesystem>

#include "diagnostics.hpp"
#include "file_io.hpp"
#include "records_json.hpp"

namespace tickwell::storage {
namespace {

std::optional<std::filesystem::path> mark_path(const Context& context, SyncMark mark) {
  if (!context.data_dir) return std::nullopt;
  return *context.data_dir / (mark == SyncMark::base ? "tickwell-sync-base.json" : "tickwell-sync-shared.json");
}

}  // namespace

std::optional<std::string> read_sync_mark_text(const Context& context, SyncMark mark) {
  auto path = mark_path(context, mark);
  if (!path) return std::nullopt;
  auto text = read_file(*path, kWorkspaceFileLimit);
  if (!text) return std::nullopt;
  return std::move(*text);
}

std::optional<AppData> read_sync_mark(const Context& context, SyncMark mark) {
  auto text = read_sync_mark_text(context, mark);
  if (!text) return std::nullopt;
  auto document = parse_json_strict(*text);
  if (!document) return std::nullopt;
  auto data = app_data_from_json(*document);
  if (!data) return std::nullopt;
  return std::move(*data);
}

void remember_sync_mark(const Context& context, SyncMark mark, std::string_view snapshot_text) {
  auto path = mark_path(context, mark);
  if (!path) return;
  if (read_sync_mark_text(context, mark) == snapshot_text) return;
  // A new file gets 0600; one that exists keeps its own mode.
  if (auto written = write_file_atomic(*path, snapshot_text); !written) {
    write_diagnostic("Tickwell sync state not kept: " + written.error());
  }
}

}  // namespace tickwell::storage
