// Small settings kept in the metadata table.
#include "metadata.hpp"

#include <climits>

#include "database.hpp"

namespace tickwell::storage {
namespace {

// The length parameter is an int, so longer text is refused before the cast could garble its size.
// With SQLITE_STATIC SQLite keeps only the pointer: the text must stay alive and unchanged until
// the statement has been stepped.
int bind_view(sqlite3_stmt* stmt, int index, std::string_view text) {
  if (text.size() > static_cast<std::size_t>(INT_MAX)) return SQLITE_TOOBIG;
  return sqlite3_bind_text(stmt, index, text.data(), static_cast<int>(text.size()), SQLITE_STATIC);
}

}  // namespace

std::expected<void, std::string> write_meta(const Context& context, std::string_view key,
                                            std::string_view value) {
  auto db = open_database(context);
  if (!db) return std::unexpected(std::move(db.error()));
  const std::string lead = "Could not save a setting: ";
  auto insert = prepare_statement(db->get(), "INSERT OR REPLACE INTO metadata (key, value) VALUES (?1, ?2)");
  if (!insert) return std::unexpected(lead + insert.error());
  int rc = bind_view(insert->get(), 1, key);
  // Skipped after a failure, so that rc keeps the first error.
  if (rc == SQLITE_OK) rc = bind_view(insert->get(), 2, value);
  // Explained from the code itself, because bind_view's own size refusal never reaches the
  // connection and leaves no message there.
  if (rc != SQLITE_OK) return std::unexpected(lead + sqlite3_errstr(rc));
  if (sqlite3_step(insert->get()) != SQLITE_DONE) return std::unexpected(lead + sqlite_message(db->get()));
  return {};
}

std::optional<std::string> read_meta(const Context& context, std::string_view key) {
  auto db = open_database_for_reading(context);
  if (!db) return std::nullopt;
  auto query = prepare_statement(db->get(), "SELECT value FROM metadata WHERE key = ?1");
  if (!query || bind_view(query->get(), 1, key) != SQLITE_OK) return std::nullopt;
  if (sqlite3_step(query->get()) != SQLITE_ROW) return std::nullopt;
  const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(query->get(), 0));
  // A stored NULL counts as none, while a stored empty text comes back as an empty string.
  if (!text) return std::nullopt;
  return std::string(text, static_cast<std::size_t>(sqlite3_column_bytes(query->get(), 0)));
}

}  // namespace tickwell::storage
