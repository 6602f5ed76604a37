// Request files that other programs drop into the inbox folder.
#pragma once

#include <expected>
#include <string>
#include <vector>

#include "context.hpp"
#include "records.hpp"

namespace tickwell::storage {

// Reads, checks and moves up to 50 waiting request files; answers the accepted ones.
std::expected<std::vector<InboxEntry>, std::string> take_inbox_entries(const Context& context);

}  // namespace tickwell::storage
