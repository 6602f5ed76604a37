// Small settings in the database's metadata table.
#pragma once

#include <expected>
#include <optional>
#include <string>
#include <string_view>

#include "context.hpp"

namespace tickwell::storage {

std::expected<void, std::string> write_meta(const Context& context, std::string_view key,
                                            std::string_view value);

// None for a missing row and for every failure on the way.
std::optional<std::string> read_meta(const Context& context, std::string_view key);

}  // namespace tickwell::storage
