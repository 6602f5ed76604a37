// The record of inbox requests handed to the page whose effect is not yet
// stored: kept in the database from the moment a request file leaves the
// inbox until a save that holds the request's effect commits.
#pragma once

#include <cstdint>
#include <expected>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "records.hpp"
#include "sqlite_handle.hpp"

namespace tickwell::storage {

// A new request key: the time taken in milliseconds, "-", 16 random
// hexadecimal digits. The page derives a created task's id from it.
std::string new_request_key(std::uint64_t taken_seconds);

// A request about to leave the inbox, with `file` naming its request file
// as it was when read, so that a file still in the inbox after a crash is
// known as already taken.
struct TakenRecord {
  TakenRequest taken;
  std::string file;
};

// Records the requests in one transaction, committed when this returns; on
// failure none of them is on record.
std::expected<void, std::string> record_taken_requests(sqlite3* db, std::span<const TakenRecord> records,
                                                       std::uint64_t taken_seconds);

// The `file` of every record, in the order taken.
std::expected<std::vector<std::string>, std::string> taken_request_files(sqlite3* db);

// Whether a request read from this file is already on record.
std::expected<bool, std::string> is_file_on_record(sqlite3* db, std::string_view file);

// Drops one record; for a request whose file could not leave the inbox after all.
std::expected<void, std::string> forget_taken_request(sqlite3* db, std::string_view key);

// Every request on record, in the order taken. Records that no longer read
// as a request are left out.
std::expected<std::vector<TakenRequest>, std::string> read_taken_requests(sqlite3* db);

// Drops the records of these keys; unknown keys are ignored. Runs inside the
// caller's transaction, so that the records go with the save that holds them.
std::expected<void, std::string> acknowledge_taken_requests(sqlite3* db, std::span<const std::string> keys);

}  // namespace tickwell::storage
