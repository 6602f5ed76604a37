// Request files that other programs drop into the inbox folder.
#pragma once

#include <expected>
#include <string>
#include <vector>

#include "context.hpp"
#include "records.hpp"

namespace tickwell::storage {

// Reads, checks and moves waiting request files, at most 50 of them and a
// bounded number of bytes per call; answers the accepted ones. Files that
// stay (unreadable, or still being written) don't count toward the 50.
std::expected<std::vector<InboxEntry>, std::string> take_inbox_entries(const Context& context);

}  // namespace tickwell::storage
