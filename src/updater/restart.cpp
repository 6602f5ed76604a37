/*
 * Runs the hooks, builds a null-terminated argument array and replaces the process image through
 * execv, so the code after that call runs only when it failed.
 */
#include "restart.hpp"

#include <cerrno>
#include <cstring>

#include <unistd.h>

namespace tickwell::updater {

std::string restart_process(const std::filesystem::path& executable, const std::vector<std::string>& arguments,
                            std::span<const std::function<void()>> before_restart) {
  for (const auto& hook : before_restart) hook();
  std::vector<std::string> copies = arguments;  // execv wants mutable strings
  // These pointers refer into the strings of copies, which must stay unchanged until execv.
  std::vector<char*> argv;
  for (auto& argument : copies) argv.push_back(argument.data());
  argv.push_back(nullptr);
  ::execv(executable.c_str(), argv.data());
  return "Could not restart Tickwell: " + std::string(std::strerror(errno));
}

}  // namespace tickwell::updater
