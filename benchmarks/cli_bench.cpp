// Wall time of the command line as a user meets it: a whole `tickwell`
// process, from start to exit, with the large workspace (10,000 tasks) stored.
#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <string>
#include <variant>
#include <vector>

#include <sstream>

#include "bench_support.hpp"
#include "cli/cli.hpp"
#include "cli/due_date.hpp"
#include "storage/workspace.hpp"

extern char** environ;

namespace {

using namespace bench;

// One data directory with the large workspace for every benchmark of the run.
struct Fixture {
  BenchDir dir;
  std::vector<std::string> environment;

  Fixture() {
    must(tickwell::storage::save_data(dir.context(), workspace()).has_value(), "storing the workspace");
    for (char** entry = environ; *entry; ++entry) {
      const std::string_view text = *entry;
      // As over SSH: no display and no session bus.
      if (text.starts_with("XDG_DATA_HOME=") || text.starts_with("DISPLAY=") ||
          text.starts_with("WAYLAND_DISPLAY=") || text.starts_with("DBUS_SESSION_BUS_ADDRESS=")) {
        continue;
      }
      environment.emplace_back(text);
    }
    environment.push_back("XDG_DATA_HOME=" + dir.path.string());
  }

  fs::path inbox() const { return dir.path / "com.brindleway.tickwell" / "inbox"; }
};

Fixture& fixture() {
  static Fixture instance;
  return instance;
}

std::string binary() {
  if (const char* set = std::getenv("TICKWELL_BIN")) return set;
  return TICKWELL_BINARY;
}

// Runs the executable with its output thrown away; aborts unless it exits 0.
// Answers the CPU seconds (user and system) that the process used: on a busy
// machine the wall time also counts the waits for a core.
double run_tickwell(const std::vector<std::string>& arguments) {
  const std::string program = binary();
  std::vector<char*> argv{const_cast<char*>(program.c_str())};
  for (const auto& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
  argv.push_back(nullptr);
  std::vector<char*> envp;
  for (auto& entry : fixture().environment) envp.push_back(entry.data());
  envp.push_back(nullptr);

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
  pid_t pid = 0;
  must(posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), envp.data()) == 0, "starting tickwell");
  posix_spawn_file_actions_destroy(&actions);
  int status = 0;
  rusage usage{};
  must(wait4(pid, &status, 0, &usage) == pid && WIFEXITED(status) && WEXITSTATUS(status) == 0,
       "tickwell's exit status");
  auto seconds = [](const timeval& t) { return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_usec) / 1e6; };
  return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

// Runs the command once per iteration and reports its mean CPU time in ms as "child_cpu_ms".
void run_each_iteration(benchmark::State& state, const std::vector<std::string>& arguments) {
  double cpu = 0;
  for (auto _ : state) cpu += run_tickwell(arguments);
  state.counters["child_cpu_ms"] = 1000 * cpu / static_cast<double>(state.iterations());
}

void BM_CliAdd(benchmark::State& state) {
  fixture();
  const std::vector<std::string> arguments{"add",   "Benchmark task", "--project", "Project 7",
                                           "--due", "tomorrow",       "--priority", "high"};
  std::size_t written = 0;
  double cpu = 0;
  for (auto _ : state) {
    cpu += run_tickwell(arguments);
    ++written;
    // A busy inbox is emptied by the app every few seconds; keep it near empty here too.
    if (written % 50 == 0) {
      state.PauseTiming();
      std::error_code ec;
      fs::remove_all(fixture().inbox(), ec);
      state.ResumeTiming();
    }
  }
  state.counters["child_cpu_ms"] = 1000 * cpu / static_cast<double>(state.iterations());
}

void BM_CliList(benchmark::State& state) {
  fixture();
  run_each_iteration(state, {"list"});
}

void BM_CliListAllJson(benchmark::State& state) {
  fixture();
  run_each_iteration(state, {"list", "--all", "--json"});
}

void BM_CliVersion(benchmark::State& state) {
  fixture();
  run_each_iteration(state, {"--version"});
}

// The same commands inside this process: the command line's own share of the
// wall time, without starting a process and loading its libraries.
std::optional<int> run_in_process(std::vector<std::string_view> arguments) {
  std::ostringstream out, err;
  const tickwell::cli::Environment environment{
      .out = out,
      .err = err,
      .data_dir = fixture().dir.path / "com.brindleway.tickwell",
      .today = tickwell::cli::local_today(),
      .now_nanoseconds = std::chrono::duration_cast<std::chrono::nanoseconds>(
                             std::chrono::system_clock::now().time_since_epoch())
                             .count(),
      .is_app_option = [](std::string_view) { return false; },
  };
  const auto outcome = tickwell::cli::run_cli(arguments, environment);
  if (const auto* status = std::get_if<int>(&outcome)) return *status;
  return std::nullopt;
}

void BM_InProcessAdd(benchmark::State& state) {
  fixture();
  std::size_t written = 0;
  for (auto _ : state) {
    must(run_in_process({"add", "Benchmark task", "--project", "Project 7", "--due", "tomorrow"}) == 0, "add");
    if (++written % 50 == 0) {
      state.PauseTiming();
      std::error_code ec;
      fs::remove_all(fixture().inbox(), ec);
      state.ResumeTiming();
    }
  }
}

void BM_InProcessList(benchmark::State& state) {
  fixture();
  for (auto _ : state) must(run_in_process({"list"}) == 0, "list");
}

BENCHMARK(BM_CliAdd)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(1.0);
BENCHMARK(BM_CliList)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(1.0);
BENCHMARK(BM_CliListAllJson)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(1.0);
BENCHMARK(BM_CliVersion)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(1.0);
BENCHMARK(BM_InProcessAdd)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_InProcessList)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
  if (!bench::run_benchmarks(argc, argv)) return 1;
  std::printf(
      "targets: tickwell add <= 20 ms, tickwell list (10,000 tasks) <= 100 ms of wall time.\n"
      "BM_CliVersion is the bare cost of starting the executable; child_cpu_ms is the process's\n"
      "own CPU time, which a busy machine does not inflate the way it inflates wall time;\n"
      "BM_InProcess* are the command line's own work without that start.\n");
  return 0;
}
