// The copies of the snapshot that a sync service keeps when two devices wrote
// it at once, found by their names.
#pragma once

#include <filesystem>
#include <string_view>
#include <vector>

namespace tickwell::storage {

// "tickwell-workspace.sync-conflict-{yyyymmdd}-{hhmmss}-{device id}.json", as
// Syncthing names them, and "tickwell-workspace ({…conflict…}).json", as other
// services do ("(conflicted copy 2024-01-05)", "(desk's conflicted copy …)",
// "(1 conflict)").
bool is_conflict_file_name(std::string_view name);

// Such files directly in the folder, by name; none when it can't be listed.
std::vector<std::filesystem::path> list_conflict_files(const std::filesystem::path& folder);

}  // namespace tickwell::storage
