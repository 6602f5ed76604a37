#include <dlfcn.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <optional>
#include <system_error>

#include "cli/cli.hpp"
#include "lib/launch_options.hpp"

namespace {

// Beside the executable in a build folder; in lib/tickwell/modules beside bin/ once
// installed (one folder below lib/tickwell, so packaging adds no ldconfig call for it).
std::optional<std::filesystem::path> window_module() {
  namespace fs = std::filesystem;
  std::error_code ec;
  const fs::path executable = fs::read_symlink("/proc/self/exe", ec);
  if (ec) return std::nullopt;
  const fs::path bin = executable.parent_path();
  const std::array candidates{bin / "tickwell-window.so",
                              bin.parent_path() / "lib" / "tickwell" / "modules" / "tickwell-window.so"};
  for (const auto& candidate : candidates) {
    if (fs::is_regular_file(candidate, ec)) return candidate;
  }
  return std::nullopt;
}

int run_window(int argc, char** argv) {
  const auto module = window_module();
  if (!module) {
    std::fprintf(stderr, "tickwell: could not find the window module tickwell-window.so\n");
    return 1;
  }
  void* handle = dlopen(module->c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!handle) {
    std::fprintf(stderr, "tickwell: could not load the window module: %s\n", dlerror());
    return 1;
  }
  using Entry = int (*)(int, char**);
  const auto entry = reinterpret_cast<Entry>(dlsym(handle, "tickwell_run_window"));
  if (!entry) {
    std::fprintf(stderr, "tickwell: the window module has no entry point: %s\n", dlerror());
    return 1;
  }
  return entry(argc, argv);  // the module stays loaded until the process ends
}

}  // namespace

int main(int argc, char** argv) {
  // Commands such as `tickwell add` finish here, before any toolkit is loaded.
  if (auto status = tickwell::cli::run_command_line(argc, argv, tickwell::is_launch_option)) return *status;
  return run_window(argc, argv);
}
