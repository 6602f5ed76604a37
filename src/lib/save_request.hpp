// The page's save of the whole workspace, read from the request text straight
// into records: the generic JSON value of a large workspace costs several
// times the save itself to build and free.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "storage/records.hpp"

namespace tickwell {

struct SaveRequest {
  storage::AppData data;
  std::vector<std::string> handled_requests;  // "inboxRequests"
};

// The request {"cmd": "save_data", "args": {"data": ..., "inboxRequests":
// [...]}} when parse_bridge_request and the command's own argument checks
// would take it, with the same workspace and list. None for every other text,
// including every malformed one: the full read then answers it, and says why.
std::optional<SaveRequest> read_save_request(std::string_view text);

}  // namespace tickwell
