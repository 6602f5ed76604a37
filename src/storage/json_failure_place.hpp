// Where the strict reading of a JSON text stopped, told in words a reader can
// act on: the workspace record around the failure and the path to the value.
#pragma once

#include <string>
#include <string_view>

namespace tickwell::storage {

// Reads `text` again up to its first fault (malformed input, a lone surrogate
// escape, a key given twice) and names the place, as in
// "in task 't1' "Buy milk", at 'args.data.tasks[0].title'"; "at '…'" alone
// outside any record, and empty when the fault is outside every object and
// array or the text reads without one.
std::string json_failure_place(std::string_view text);

}  // namespace tickwell::storage
