// The snapshot file's bytes, built straight from the records: on every save
// with sync on this runs for the whole workspace, and going through a generic
// JSON value first costs several times the save itself.
#pragma once

#include <cstdint>
#include <expected>
#include <string>
#include <string_view>

#include "records.hpp"

namespace tickwell::storage {

// The snapshot document with the keys of every object in byte order, indented
// by two spaces, no final line break: byte for byte what the generic sorted
// JSON value prints with dump(2). Fails on text that is not valid UTF-8.
std::expected<std::string, std::string> render_snapshot(const AppData& data,
                                                        std::uint64_t saved_at,
                                                        std::string_view device);

}  // namespace tickwell::storage
