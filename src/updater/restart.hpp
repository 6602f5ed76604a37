// Replacing the running process with the (newly installed) program.
#pragma once

#include <filesystem>
#include <functional>
#include <span>
#include <string>
#include <vector>

namespace tickwell::updater {

// Runs the hooks in order, then execs `executable` with `arguments` (the
// first being the program's name, as in argv). Returns only when the exec
// failed, with the reason; the hooks have run by then.
std::string restart_process(const std::filesystem::path& executable, const std::vector<std::string>& arguments,
                            std::span<const std::function<void()>> before_restart);

}  // namespace tickwell::updater
