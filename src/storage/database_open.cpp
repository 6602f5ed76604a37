// Opening the database: data directory, legacy carry-over, connection settings,
// schema; the one connection a context keeps, and the read-only fallback.
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <optional>
#include <string>
#include <system_error>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "database.hpp"
#include "database_schema.hpp"
#include "file_descriptor.hpp"
#include "file_io.hpp"
#include "legacy_carry_over.hpp"

namespace tickwell::storage {

struct DatabaseSlot {
  SharedConnection connection;
  std::filesystem::path file;  // the database file the connection was opened on
  dev_t device = 0;            // and its identity then, to notice a replaced file
  ino_t inode = 0;
  bool read_only = false;      // a fallback for reading, never lent for writing
  bool carried_over = false;   // the legacy carry-over runs once per slot
};

std::shared_ptr<DatabaseSlot> new_database_slot() { return std::make_shared<DatabaseSlot>(); }

namespace {

SharedConnection share(sqlite3* raw) { return SharedConnection(raw, ConnectionCloser{}); }

// Why a read-write connection could not be had: the error line, or a file
// laid out by a newer version, which is never opened for writing.
struct OpenFailure {
  std::string text;
  bool newer = false;
};

// The user_version in a database file's header, read without SQLite, which
// would create the log and shared-memory files of a WAL database just to
// look. None for a missing file or one that isn't an SQLite database.
std::optional<std::int64_t> header_user_version(const std::string& file) {
  Descriptor fd(::open(file.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
  if (fd.fd < 0) return std::nullopt;
  struct stat info {};
  if (::fstat(fd.fd, &info) != 0 || !S_ISREG(info.st_mode)) return std::nullopt;
  unsigned char header[100];
  std::size_t got = 0;
  while (got < sizeof header) {
    const ssize_t n = ::pread(fd.fd, header + got, sizeof header - got, static_cast<off_t>(got));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return std::nullopt;
    got += static_cast<std::size_t>(n);
  }
  if (std::memcmp(header, "SQLite format 3", 16) != 0) return std::nullopt;
  // A big-endian signed 32-bit integer at offset 60.
  const std::uint32_t raw = (std::uint32_t{header[60]} << 24) | (std::uint32_t{header[61]} << 16) |
                            (std::uint32_t{header[62]} << 8) | std::uint32_t{header[63]};
  return static_cast<std::int32_t>(raw);
}

std::optional<std::int64_t> user_version(sqlite3* db) {
  auto query = prepare_statement(db, "PRAGMA user_version");
  if (!query || sqlite3_step(query->get()) != SQLITE_ROW) return std::nullopt;
  return sqlite3_column_int64(query->get(), 0);
}

// A missing database file is made here, empty and readable by its owner only,
// so that SQLite (which takes an empty file for a new database) and the log
// and shared-memory files it copies the permissions to stay private.
void create_private_file(const std::string& file) {
  Descriptor fd(::open(file.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600));
}

// The settings every connection gets, read-write or not.
void configure(sqlite3* db) {
  sqlite3_extended_result_codes(db, 1);
  sqlite3_busy_timeout(db, 5000);
}

// Opens read-write and brings the schema up to date, unless the file was laid
// out by a newer version: then nothing is run on it.
std::expected<SharedConnection, OpenFailure> open_read_write(const std::string& file) {
  if (auto version = header_user_version(file); version && *version > kSchemaVersion) {
    return std::unexpected(OpenFailure{.text = "", .newer = true});
  }
  create_private_file(file);
  sqlite3* raw = nullptr;
  const int rc = sqlite3_open_v2(
      file.c_str(), &raw,
      SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_URI | SQLITE_OPEN_NOMUTEX, nullptr);
  Connection db(raw);  // closes also a handle that failed to open
  if (rc != SQLITE_OK) {
    const std::string message = db ? sqlite_message(db.get()) : sqlite3_errstr(rc);
    return std::unexpected(OpenFailure{"Could not open the Tickwell database: " + message});
  }
  configure(db.get());
  // A save rewrites every row in one transaction; with SQLite's default 2 MB
  // page cache a large workspace spills dirty pages into the log mid-way.
  // The cache is memory only and lives as long as this connection.
  sqlite3_exec(db.get(), "PRAGMA cache_size = -16384", nullptr, nullptr, nullptr);

  // The header may be behind a write-ahead log that a newer version left.
  const auto version = user_version(db.get());
  if (!version) {
    return std::unexpected(OpenFailure{"Could not prepare the Tickwell database: " + sqlite_message(db.get())});
  }
  if (*version > kSchemaVersion) {
    // Closing would fold that log into the file; it stays as it was left.
    sqlite3_db_config(db.get(), SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
    return std::unexpected(OpenFailure{.text = "", .newer = true});
  }

  if (auto ran = execute_sql(db.get(), kSchemaScript); !ran) {
    return std::unexpected(OpenFailure{"Could not prepare the Tickwell database: " + ran.error()});
  }
  // Columns later versions added; the table's own script has them for a new file.
  struct Added {
    const char* table;
    const char* column;
    const char* definition;
  };
  for (const Added& add : {Added{"projects", "notes", "TEXT NOT NULL DEFAULT ''"},
                           Added{"tasks", "remind_at", "TEXT"}, Added{"tasks", "repeat", "TEXT"}}) {
    if (auto added = add_missing_column(db.get(), add.table, add.column, add.definition); !added) {
      return std::unexpected(OpenFailure{std::move(added.error())});
    }
  }
  if (auto ran = execute_sql(db.get(), kReminderIndexScript); !ran) {
    return std::unexpected(OpenFailure{"Could not prepare the Tickwell database: " + ran.error()});
  }
  if (*version < kSchemaVersion) {
    const std::string mark = "PRAGMA user_version = " + std::to_string(kSchemaVersion);
    if (auto marked = execute_sql(db.get(), mark.c_str()); !marked) {
      return std::unexpected(OpenFailure{"Could not prepare the Tickwell database: " + marked.error()});
    }
  }
  return share(db.release());
}

// A file name as a URI path: everything but unreserved characters and '/'
// percent-encoded, so that '?', '#' or '%' in a folder name stay part of it.
std::string file_uri(const std::string& file, std::string_view parameters) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string uri = "file:";
  for (const unsigned char c : file) {
    const bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                       c == '/' || c == '-' || c == '.' || c == '_' || c == '~';
    if (plain) {
      uri.push_back(static_cast<char>(c));
    } else {
      uri.push_back('%');
      uri.push_back(kHex[c >> 4]);
      uri.push_back(kHex[c & 15]);
    }
  }
  uri += parameters;
  return uri;
}

bool has_logged_changes(const std::string& file) {
  struct stat info {};
  const std::string wal = file + "-wal";
  return ::stat(wal.c_str(), &info) == 0 && info.st_size > 0;
}

// Read-only, without the schema script, which would have to write. A
// database in WAL mode needs its shared-memory file, which a read-only or
// full disk may not let SQLite create; then, as long as no write-ahead log
// holds changes that would be missed, the file is read as immutable.
std::expected<SharedConnection, std::string> open_read_only(const std::string& file) {
  for (const std::string_view parameters : {"?mode=ro", "?mode=ro&immutable=1"}) {
    if (parameters.find("immutable") != std::string_view::npos && has_logged_changes(file)) break;
    sqlite3* raw = nullptr;
    const std::string uri = file_uri(file, parameters);
    const int rc = sqlite3_open_v2(uri.c_str(), &raw,
                                   SQLITE_OPEN_READONLY | SQLITE_OPEN_URI | SQLITE_OPEN_NOMUTEX, nullptr);
    Connection db(raw);
    if (rc != SQLITE_OK) continue;
    configure(db.get());
    // Reading the schema proves that the file and its log can be read.
    if (!execute_sql(db.get(), "SELECT count(*) FROM sqlite_schema")) continue;
    return share(db.release());
  }
  return std::unexpected(std::string("no read-only connection either"));
}

// Whether a kept connection can be lent again.
bool still_usable(const DatabaseSlot& slot, const std::filesystem::path& file) {
  if (!slot.connection || slot.read_only || slot.file != file) return false;
  sqlite3* db = slot.connection.get();
  // A failed rollback can leave a transaction open; the next write would join it.
  if (sqlite3_get_autocommit(db) == 0) return false;
  // The file removed or replaced under the connection (a restore, a sync
  // tool): the connection would go on with the old one.
  struct stat info {};
  if (::stat(file.c_str(), &info) != 0 || info.st_dev != slot.device || info.st_ino != slot.inode) {
    return false;
  }
  // A read that fails (an I/O error that stuck, a lost shared-memory file).
  // A lock held by another process says nothing about this connection.
  auto probe = prepare_statement(db, "PRAGMA user_version");
  if (!probe) return false;
  const int rc = sqlite3_step(probe->get()) & 0xff;
  if (rc == SQLITE_ROW) {
    if (sqlite3_column_int64(probe->get(), 0) <= kSchemaVersion) return true;
    // A newer version has written to the file since: it is only read from
    // now on, and closing must not fold that version's log into the file.
    sqlite3_db_config(db, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
    return false;
  }
  return rc == SQLITE_BUSY || rc == SQLITE_LOCKED;
}

// Lets the kept connection go. When its file is no longer the one at the
// path, its close must not delete the log and shared-memory files by name:
// by then they may belong to the database that replaced it.
void release(DatabaseSlot& slot, const std::filesystem::path& file) {
  if (!slot.connection) return;
  struct stat info {};
  const bool same_file = slot.file == file && ::stat(file.c_str(), &info) == 0 &&
                         info.st_dev == slot.device && info.st_ino == slot.inode;
  if (!same_file) {
    int persist = 1;
    sqlite3_file_control(slot.connection.get(), "main", SQLITE_FCNTL_PERSIST_WAL, &persist);
  }
  slot.connection.reset();
}

void keep(DatabaseSlot& slot, SharedConnection connection, const std::filesystem::path& file,
          bool read_only) {
  struct stat info {};
  if (::stat(file.c_str(), &info) == 0) {
    slot.device = info.st_dev;
    slot.inode = info.st_ino;
  } else {
    slot.device = 0;
    slot.inode = 0;
  }
  slot.connection = std::move(connection);
  slot.file = file;
  slot.read_only = read_only;
}

std::expected<SharedConnection, std::string> lend(const Context& context, bool reading) {
  if (!context.data_dir) return std::unexpected(context.data_dir.error());
  const std::filesystem::path& dir = *context.data_dir;
  const std::filesystem::path file = dir / kDatabaseFileName;
  // A context without a slot (only built by hand) gets a connection per call.
  DatabaseSlot scratch;
  DatabaseSlot& slot = context.database ? *context.database : scratch;
  if (still_usable(slot, file)) return slot.connection;
  release(slot, file);

  auto made = ensure_private_directory(dir);
  std::expected<SharedConnection, std::string> opened =
      std::unexpected("Could not create the application data directory: " + (made ? "" : made.error()));
  if (made) {
    if (!slot.carried_over || slot.file != file) carry_over_legacy(dir);
    slot.carried_over = true;
    auto read_write = open_read_write(file.string());
    if (read_write) {
      keep(slot, *read_write, file, false);
      return *read_write;
    }
    if (read_write.error().newer) {
      if (!reading) return std::unexpected(std::string(kNewerDatabaseMessage));
      auto read_only = open_database_file_read_only(file);
      if (!read_only) return std::unexpected(std::move(read_only.error()));
      SharedConnection shared = share(read_only->release());
      keep(slot, shared, file, true);
      return shared;
    }
    opened = std::unexpected(std::move(read_write.error().text));
  }
  if (reading) {
    if (auto fallback = open_read_only(file.string())) {
      keep(slot, *fallback, file, true);
      return fallback;
    }
  }
  return opened;
}

}  // namespace

std::expected<SharedConnection, std::string> open_database(const Context& context) {
  return lend(context, false);
}

std::expected<SharedConnection, std::string> open_database_for_reading(const Context& context) {
  return lend(context, true);
}

std::expected<Connection, std::string> open_database_file_read_only(const std::filesystem::path& file) {
  struct stat log {};
  const bool has_log = ::stat((file.string() + "-wal").c_str(), &log) == 0;
  // Immutable: no locks, no shared memory, so nothing is created. With a log
  // present its changes must be read too, through SQLite's usual locking.
  const std::string uri = file_uri(file.string(), has_log ? "?mode=ro" : "?mode=ro&immutable=1");
  sqlite3* raw = nullptr;
  const int rc = sqlite3_open_v2(uri.c_str(), &raw, SQLITE_OPEN_READONLY | SQLITE_OPEN_URI | SQLITE_OPEN_NOMUTEX,
                                 nullptr);
  Connection db(raw);
  if (rc != SQLITE_OK) {
    const std::string message = db ? sqlite_message(db.get()) : sqlite3_errstr(rc);
    return std::unexpected("Could not open the Tickwell database: " + message);
  }
  configure(db.get());
  return db;
}

bool is_newer_database(sqlite3* db) {
  const auto version = user_version(db);
  return version && *version > kSchemaVersion;
}

std::expected<void, std::string> ensure_writable(const Context& context) {
  auto db = open_database_for_reading(context);
  if (db && is_newer_database(db->get())) return std::unexpected(std::string(kNewerDatabaseMessage));
  return {};
}

std::expected<void, std::string> add_missing_column(sqlite3* db, std::string_view table,
                                                    std::string_view column,
                                                    std::string_view definition) {
  const std::string name(table);
  auto info = prepare_statement(db, "PRAGMA table_info(" + name + ")");
  if (!info) return std::unexpected("Could not inspect the " + name + " table: " + info.error());

  std::vector<std::string> columns;
  for (bool first = true;; first = false) {
    const int rc = sqlite3_step(info->get());
    if (rc == SQLITE_DONE) break;
    if (rc != SQLITE_ROW) {
      return std::unexpected((first ? "Could not read the " : "Could not decode the ") + name +
                             " columns: " + sqlite_message(db));
    }
    const auto* text = sqlite3_column_text(info->get(), 1);
    if (!text) {
      return std::unexpected("Could not decode the " + name + " columns: column name is not text");
    }
    columns.emplace_back(reinterpret_cast<const char*>(text),
                         static_cast<std::size_t>(sqlite3_column_bytes(info->get(), 1)));
  }
  for (const auto& existing : columns) {
    if (existing == column) return {};
  }

  const std::string alter =
      "ALTER TABLE " + name + " ADD COLUMN " + std::string(column) + " " + std::string(definition);
  if (auto ran = execute_sql(db, alter.c_str()); !ran) {
    return std::unexpected("Could not add " + name + "." + std::string(column) + ": " + ran.error());
  }
  return {};
}

}  // namespace tickwell::storage
