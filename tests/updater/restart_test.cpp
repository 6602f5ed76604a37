// The restart: hooks first, in order, then the new program with the original
// arguments in place of the process.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include "minisign_keys.hpp"
#include "updater/restart.hpp"

namespace tickwell::updater {
namespace {

using namespace testing;

// Runs restart_process in a child and answers its exit status.
int restart_in_child(const fs::path& executable, const std::vector<std::string>& arguments, const fs::path& log) {
  const pid_t child = ::fork();
  if (child == 0) {
    const std::function<void()> hooks[] = {
        [&] { std::ofstream(log, std::ios::app) << "release the single-instance name\n"; },
        [&] { std::ofstream(log, std::ios::app) << "save the window state\n"; },
    };
    const std::string error = restart_process(executable, arguments, hooks);
    std::ofstream(log, std::ios::app) << error << "\n";
    ::_exit(42);
  }
  int status = 0;
  ::waitpid(child, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST(Restart, RunsTheHooksThenExecsWithTheOriginalArguments) {
  TempFolder folder;
  const fs::path log = folder.path / "log";
  // $0 and $1 of the script are the arguments after it.
  const std::vector<std::string> arguments{"sh", "-c", "echo \"exec $0 $1\" >> \"$2\"", "--automation", "two words",
                                           log.string()};
  EXPECT_EQ(restart_in_child("/bin/sh", arguments, log), 0);
  EXPECT_EQ(read_text(log), "release the single-instance name\nsave the window state\nexec --automation two words\n");
}

TEST(Restart, AFailedExecIsReportedAndTheProcessGoesOn) {
  TempFolder folder;
  const fs::path log = folder.path / "log";
  EXPECT_EQ(restart_in_child(folder.path / "missing", {"tickwell"}, log), 42);
  EXPECT_EQ(read_text(log),
            "release the single-instance name\nsave the window state\n"
            "Could not restart Tickwell: No such file or directory\n");
}

}  // namespace
}  // namespace tickwell::updater
