#include "cli/cli.hpp"
#include "lib/launch_options.hpp"
#include "lib/run.hpp"

int main(int argc, char** argv) {
  // Commands such as `tickwell add` finish here, before any toolkit starts.
  if (auto status = tickwell::cli::run_command_line(argc, argv, tickwell::is_launch_option)) return *status;
  return tickwell::run(argc, argv);
}
