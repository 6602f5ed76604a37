/*
 * Keeps three JSON files in the data folder: two snapshot texts chosen by SyncMark, and the
 * origins, a table of three numbers per record id. Reading treats a missing, unreadable or
 * malformed file as no knowledge, and writing reports a failure only as a diagnostic, so callers
 * get no error either way. Both writers read the stored state first and skip the write when
 * nothing changed. Without a data folder, reads come back empty and writes do nothing.
 */
#include "sync_base.hpp"

#include <cstdint>
#include <filesystem>
#include <string_view>
#include <unordered_map>

#include "diagnostics.hpp"
#include "file_io.hpp"
#include "records_json.hpp"

namespace tickwell::storage {
namespace {

std::optional<std::filesystem::path> mark_path(const Context& context, SyncMark mark) {
  if (!context.data_dir) return std::nullopt;
  return *context.data_dir / (mark == SyncMark::base ? "tickwell-sync-base.json" : "tickwell-sync-shared.json");
}

constexpr const char* kOriginsFile = "tickwell-sync-origins.json";
constexpr const char* kOriginKinds[] = {"projects", "tasks", "notes"};

// Any kind other than the first two lands on notes, so a new entry in kOriginKinds needs its own
// branch here.
std::unordered_map<std::string, WrittenRecord>& origins_of(WriteOrigins& origins, std::string_view kind) {
  if (kind == "projects") return origins.projects;
  if (kind == "tasks") return origins.tasks;
  return origins.notes;
}

// All or nothing: one missing kind or malformed entry discards the whole table, so a caller never
// works with half of it. An entry such as [3, 5, 812] passes, while [3, 5] or [3, -5, 812] does
// not.
std::optional<WriteOrigins> parse_origins(std::string_view text) {
  auto document = parse_json_strict(text);
  if (!document || !document->is_object()) return std::nullopt;
  WriteOrigins origins;
  auto last = document->find("last");
  if (last == document->end() || !last->is_number_unsigned()) return std::nullopt;
  origins.last = last->get<std::uint64_t>();
  for (const char* kind : kOriginKinds) {
    auto records = document->find(kind);
    if (records == document->end() || !records->is_object()) return std::nullopt;
    auto& into = origins_of(origins, kind);
    for (const auto& [id, numbers] : records->items()) {
      // [first, changed, fingerprint]
      if (!numbers.is_array() || numbers.size() != 3) return std::nullopt;
      for (const auto& number : numbers) {
        if (!number.is_number_unsigned()) return std::nullopt;
      }
      into.emplace(id, WrittenRecord{numbers[0].get<std::uint64_t>(), numbers[1].get<std::uint64_t>(),
                                     numbers[2].get<std::uint64_t>()});
    }
  }
  return origins;
}

}  // namespace

WriteOrigins read_write_origins(const Context& context) {
  if (!context.data_dir) return {};
  auto text = read_file(*context.data_dir / kOriginsFile, kWorkspaceFileLimit);
  if (!text) return {};
  return parse_origins(*text).value_or(WriteOrigins{});
}

// Reads the table, lets note_written update it and rewrites the whole file. When note_written
// returns false, the file is left alone.
void remember_written(const Context& context, const AppData& written) {
  if (!context.data_dir) return;
  WriteOrigins origins = read_write_origins(context);
  if (!note_written(origins, written)) return;
  SortedJson document = {{"last", origins.last}};
  for (const char* kind : kOriginKinds) {
    // Made an object explicitly: without records, a default value would be stored as null, which
    // parse_origins refuses, and the whole table would be lost on the next read.
    SortedJson records = SortedJson::object();
    for (const auto& [id, record] : origins_of(origins, kind)) {
      // The order first, changed, fingerprint is the one parse_origins reads back by index.
      records[id] = {record.first, record.changed, record.fingerprint};
    }
    document[kind] = std::move(records);
  }
  auto text = dump_json(document);
  if (!text) {
    write_diagnostic("Tickwell sync state not kept: " + text.error());
    return;
  }
  if (auto stored = write_file_atomic(*context.data_dir / kOriginsFile, *text); !stored) {
    write_diagnostic("Tickwell sync state not kept: " + stored.error());
  }
}

std::optional<std::string> read_sync_mark_text(const Context& context, SyncMark mark) {
  auto path = mark_path(context, mark);
  if (!path) return std::nullopt;
  auto text = read_file(*path, kWorkspaceFileLimit);
  if (!text) return std::nullopt;
  return std::move(*text);
}

// A text that is there but fails to parse or convert gives none, just like a missing file, so
// callers can't tell the two apart.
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
  // An absent or unreadable mark compares unequal to every text, even an empty one, so the file is
  // then written.
  if (read_sync_mark_text(context, mark) == snapshot_text) return;
  // A new file gets 0600; one that exists keeps its own mode.
  if (auto written = write_file_atomic(*path, snapshot_text); !written) {
    write_diagnostic("Tickwell sync state not kept: " + written.error());
  }
}

}  // namespace tickwell::storage
