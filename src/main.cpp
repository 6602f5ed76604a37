#include <dlfcn.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <variant>

#include "cli/cli.hpp"
#include "lib/launch_options.hpp"
#include "lib/whole_pages.hpp"
#include "shell/single_instance.hpp"

// The window module's bytes, built into this executable (window_module_blob.S).
extern "C" const unsigned char tickwell_window_module_start[];
extern "C" const unsigned char tickwell_window_module_end[];

namespace {

// Writes the built-in window module into an anonymous memory file and loads it
// from there: the executable stays the program's only file, yet the command
// line and a later launch never pay for loading GTK and WebKitGTK.
void* load_window_module() {
  const int fd = memfd_create("tickwell-window", MFD_CLOEXEC);
  if (fd < 0) {
    std::fprintf(stderr, "tickwell: could not load the window module: %s\n", std::strerror(errno));
    return nullptr;
  }
  const unsigned char* next = tickwell_window_module_start;
  while (next < tickwell_window_module_end) {
    const ssize_t written = write(fd, next, static_cast<size_t>(tickwell_window_module_end - next));
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) {
      std::fprintf(stderr, "tickwell: could not load the window module: %s\n", std::strerror(errno));
      close(fd);
      return nullptr;
    }
    next += written;
  }
  // The built-in copy is read only this once. Its pages stay mapped from the
  // executable otherwise, counted against the app for as long as it runs.
  const auto pages = tickwell::whole_pages_within(reinterpret_cast<std::uintptr_t>(tickwell_window_module_start),
                                                  reinterpret_cast<std::uintptr_t>(tickwell_window_module_end),
                                                  static_cast<std::size_t>(sysconf(_SC_PAGESIZE)));
  if (pages) madvise(reinterpret_cast<void*>(pages->begin), pages->length, MADV_DONTNEED);
  const std::string path = "/proc/self/fd/" + std::to_string(fd);
  void* handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  close(fd);  // the loader keeps its own mapping
  if (!handle) std::fprintf(stderr, "tickwell: could not load the window module: %s\n", dlerror());
  return handle;
}

int run_window(int argc, char** argv) {
  void* handle = load_window_module();
  if (!handle) return 1;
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
  const auto outcome = tickwell::cli::run_command_line(argc, argv, tickwell::is_launch_option);
  if (const auto* status = std::get_if<int>(&outcome)) return *status;
  // A copy already running is told to come forward (with its composer open
  // for `capture`, which it reads from the arguments); this launch then ends.
  if (tickwell::shell::hand_over_to_running_copy(argc, argv)) return 0;
  const auto& launch = std::get<tickwell::cli::WindowLaunch>(outcome);
  if (!launch.ignored.empty()) std::fprintf(stderr, "%s\n", tickwell::cli::ignored_arguments_line(launch.ignored).c_str());
  return run_window(argc, argv);
}
