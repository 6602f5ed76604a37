// Taken inbox requests in the database.
#include "inbox_taken.hpp"

#include <cstdio>
#include <random>

#include <sys/random.h>

#include "records_json.hpp"

namespace tickwell::storage {
namespace {

// Takes eight bytes from the kernel. When that call fails or delivers fewer, two 32-bit values
// from std::random_device are joined instead, one in each half of the word.
std::uint64_t random_word() {
  std::uint64_t word = 0;
  if (::getrandom(&word, sizeof word, 0) == static_cast<ssize_t>(sizeof word)) return word;
  std::random_device device;
  return (static_cast<std::uint64_t>(device()) << 32) ^ device();
}

// SQLITE_TRANSIENT makes SQLite copy the text during the call, so the caller's buffer may go away
// before the statement is stepped. The length is passed along, so the view needs no terminating
// NUL.
std::expected<void, std::string> bind_text(sqlite3* db, sqlite3_stmt* statement, int index, std::string_view text) {
  if (sqlite3_bind_text64(statement, index, text.data(), text.size(), SQLITE_TRANSIENT, SQLITE_UTF8) != SQLITE_OK) {
    return std::unexpected(sqlite_message(db));
  }
  return {};
}

// A NULL column gives an empty string. The byte count is asked for after the text, since fetching
// the text may convert the value, and the result is a copy that outlives the next step.
std::string column_text(sqlite3_stmt* statement, int column) {
  const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(statement, column));
  return text ? std::string(text, static_cast<std::size_t>(sqlite3_column_bytes(statement, column))) : std::string();
}

// Runs a statement that returns no rows, with text parameters ?1, ?2, ...
std::expected<void, std::string> run_with_texts(sqlite3* db, std::string_view sql,
                                                std::initializer_list<std::string_view> texts) {
  auto statement = prepare_statement(db, sql);
  if (!statement) return std::unexpected(statement.error());
  int index = 1;
  for (std::string_view text : texts) {
    if (auto bound = bind_text(db, statement->get(), index++, text); !bound) return bound;
  }
  if (sqlite3_step(statement->get()) != SQLITE_DONE) return std::unexpected(sqlite_message(db));
  return {};
}

}  // namespace

// Seconds are multiplied by 1000, so 1700000000 gives "1700000000000-" and the random digits.
// Requests taken within the same second differ only in those digits.
std::string new_request_key(std::uint64_t taken_seconds) {
  // The longest key has 20 decimal digits, the dash and 16 hexadecimal digits; with the final NUL
  // that is 38 bytes.
  char key[48];
  std::snprintf(key, sizeof key, "%llu-%016llx", static_cast<unsigned long long>(taken_seconds * 1000),
                static_cast<unsigned long long>(random_word()));
  return key;
}

// Opens a transaction of its own, so the connection must not be inside one already: SQLite refuses
// a nested BEGIN.
std::expected<void, std::string> record_taken_requests(sqlite3* db, std::span<const TakenRecord> records,
                                                       std::uint64_t taken_seconds) {
  if (records.empty()) return {};
  const std::string lead = "Could not record an inbox request: ";
  if (auto began = execute_sql(db, "BEGIN DEFERRED"); !began) return std::unexpected(lead + began.error());
  // Every failure between BEGIN and COMMIT comes out of this lambda as one value, so the rollback
  // below stands in a single place.
  auto recorded = [&]() -> std::expected<void, std::string> {
    auto statement = prepare_statement(
        db, "INSERT INTO inbox_taken (request, entry, file, taken_at) VALUES (?1, ?2, ?3, ?4)");
    if (!statement) return std::unexpected(statement.error());
    for (const TakenRecord& record : records) {
      auto entry = dump_json(to_json(record.taken.entry));
      if (!entry) return std::unexpected(entry.error());
      // SQLite refuses new bindings on a statement that has been stepped and not reset, so this
      // comes first; on the first pass it changes nothing.
      sqlite3_reset(statement->get());
      // The list is built before the loop starts, so all three texts are bound before the first
      // result is looked at.
      for (auto bound : {bind_text(db, statement->get(), 1, record.taken.key),
                         bind_text(db, statement->get(), 2, *entry), bind_text(db, statement->get(), 3, record.file)}) {
        if (!bound) return bound;
      }
      if (sqlite3_bind_int64(statement->get(), 4, static_cast<sqlite3_int64>(taken_seconds)) != SQLITE_OK ||
          sqlite3_step(statement->get()) != SQLITE_DONE) {
        return std::unexpected(sqlite_message(db));
      }
    }
    return {};
  }();
  // A failed COMMIT lands in the same branch as a failed insert, because it can leave the
  // transaction open.
  if (recorded) recorded = execute_sql(db, "COMMIT");
  if (!recorded) {
    rollback_if_open(db);
    // The error was turned into text when it happened, so the rollback cannot overwrite the
    // connection's message before it is reported.
    return std::unexpected(lead + recorded.error());
  }
  return {};
}

std::expected<std::vector<std::string>, std::string> taken_request_files(sqlite3* db) {
  const std::string lead = "Could not read the inbox record: ";
  auto statement = prepare_statement(db, "SELECT file FROM inbox_taken ORDER BY seq");
  if (!statement) return std::unexpected(lead + statement.error());
  std::vector<std::string> files;
  for (;;) {
    const int rc = sqlite3_step(statement->get());
    if (rc == SQLITE_DONE) break;
    // A failure midway discards the files gathered so far; a shortened list would make taken files
    // look new.
    if (rc != SQLITE_ROW) return std::unexpected(lead + sqlite_message(db));
    files.push_back(column_text(statement->get(), 0));
  }
  return files;
}

std::expected<bool, std::string> is_file_on_record(sqlite3* db, std::string_view file) {
  const std::string lead = "Could not read the inbox record: ";
  auto statement = prepare_statement(db, "SELECT EXISTS(SELECT 1 FROM inbox_taken WHERE file = ?1)");
  if (!statement) return std::unexpected(lead + statement.error());
  if (auto bound = bind_text(db, statement->get(), 1, file); !bound) return std::unexpected(lead + bound.error());
  // SELECT EXISTS yields one row holding 0 or 1 even when nothing matches, so the lack of a row is
  // a failure, not a "no".
  if (sqlite3_step(statement->get()) != SQLITE_ROW) return std::unexpected(lead + sqlite_message(db));
  return sqlite3_column_int64(statement->get(), 0) != 0;
}

// A key that is not on record deletes nothing and still counts as success.
std::expected<void, std::string> forget_taken_request(sqlite3* db, std::string_view key) {
  if (auto ran = run_with_texts(db, "DELETE FROM inbox_taken WHERE request = ?1", {key}); !ran) {
    return std::unexpected("Could not update the inbox record: " + ran.error());
  }
  return {};
}

std::expected<std::vector<TakenRequest>, std::string> read_taken_requests(sqlite3* db) {
  const std::string lead = "Could not read the inbox record: ";
  auto statement = prepare_statement(db, "SELECT request, entry FROM inbox_taken ORDER BY seq");
  if (!statement) return std::unexpected(lead + statement.error());
  std::vector<TakenRequest> requests;
  for (;;) {
    const int rc = sqlite3_step(statement->get());
    if (rc == SQLITE_DONE) break;
    if (rc != SQLITE_ROW) return std::unexpected(lead + sqlite_message(db));
    auto document = parse_json_strict(column_text(statement->get(), 1));
    auto entry = document ? inbox_entry_from_json(*document) : std::unexpected(document.error());
    // An entry that fails to parse or to read as a request is passed over without an error, so one
    // bad row does not hide the others. Its row stays in the table.
    if (!entry) continue;
    requests.push_back({column_text(statement->get(), 0), std::move(*entry)});
  }
  return requests;
}

// Starts no transaction. When a key fails, the deletions before it have already been carried out,
// and undoing them is up to the caller's rollback.
std::expected<void, std::string> acknowledge_taken_requests(sqlite3* db, std::span<const std::string> keys) {
  if (keys.empty()) return {};
  const std::string lead = "Could not clear handled inbox requests: ";
  auto statement = prepare_statement(db, "DELETE FROM inbox_taken WHERE request = ?1");
  if (!statement) return std::unexpected(lead + statement.error());
  for (const std::string& key : keys) {
    // Makes the one prepared statement ready for the next key, as in record_taken_requests.
    sqlite3_reset(statement->get());
    if (auto bound = bind_text(db, statement->get(), 1, key); !bound) return std::unexpected(lead + bound.error());
    if (sqlite3_step(statement->get()) != SQLITE_DONE) return std::unexpected(lead + sqlite_message(db));
  }
  return {};
}

}  // namespace tickwell::storage
