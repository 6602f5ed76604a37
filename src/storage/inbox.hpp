// Request files that other programs drop into the inbox folder.
#pragma once

#include <cstddef>
#include <expected>
#include <string>
#include <vector>

#include "context.hpp"
#include "records.hpp"

namespace tickwell::storage {

// What one call hands over: every request on record, those taken by earlier
// calls first, in the order taken; and how many request files this call had
// to leave waiting because they can never be handed over as they are (too
// large, not UTF-8, unreadable, or impossible to move out of the inbox).
struct InboxTake {
  std::vector<TakenRequest> requests;
  std::size_t refused = 0;
};

// Reads, checks and moves waiting request files, at most 50 of them and a
// bounded number of bytes per call. Files that stay (unreadable, or still
// being written) don't count toward the 50. An accepted request is recorded
// in the database before its file leaves the inbox, and stays on record, and
// in every answer, until a save names it as handled (workspace.hpp).
std::expected<InboxTake, std::string> take_inbox_entries(const Context& context);

}  // namespace tickwell::storage
