// What the sync snapshot adds to a save of a large workspace, and the cost of
// one inbox drain of 50 waiting files. The ratio printed at the end is the
// figure to watch: a save with sync on should stay within 1.5 times a save
// with sync off.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>

#include <fcntl.h>
#include <unistd.h>

#include "storage/database.hpp"
#include "storage/inbox.hpp"
#include "storage/sync_folder.hpp"
#include "storage/workspace.hpp"
#include "bench_support.hpp"

namespace {

namespace fs = std::filesystem;
using namespace tickwell::storage;
using bench::BenchDir;
using bench::large_workspace;
using bench::must;
using bench::seconds_per_run;
using bench::timed_loop;
using bench::workspace;


// Taken requests stay on record until a save acknowledges them; each round
// starts without any, as a drain whose last batch was saved does.
void clear_taken_requests(const Context& context) {
  auto db = open_database(context);
  must(db && execute_sql(db->get(), "DELETE FROM inbox_taken").has_value(), "clear the inbox record");
}

// Each save changes one task, as a real save does, so that the snapshot is
// rewritten every time when `changed` is set; otherwise it is found current.
void run_saves(benchmark::State& state, const char* name, bool sync_on, bool changed) {
  BenchDir dir;
  const Context context = dir.context();
  AppData data = large_workspace();
  must(save_data(context, data).has_value(), "first save");
  if (sync_on) {
    fs::create_directory(dir.path / "Sync");
    must(set_sync_folder(context, (dir.path / "Sync").string()).has_value(), "sync folder");
  }
  std::size_t round = 0;
  timed_loop(state, name, [&] {
    if (changed) data.tasks[round++ % data.tasks.size()].completed ^= true;
    must(save_data(context, data).has_value(), "save");
  });
}

void BM_SaveSyncOff(benchmark::State& state) { run_saves(state, "off", false, true); }
void BM_SaveSyncOnChanged(benchmark::State& state) { run_saves(state, "on, changed", true, true); }
void BM_SaveSyncOnCurrent(benchmark::State& state) { run_saves(state, "on, current", true, false); }

void BM_TakeInbox50(benchmark::State& state) {
  BenchDir dir;
  const Context context = dir.context();
  const fs::path inbox = dir.path / "com.brindleway.tickwell" / "inbox";
  for (auto _ : state) {
    state.PauseTiming();
    fs::remove_all(inbox);
    fs::create_directories(inbox);
    clear_taken_requests(context);
    for (int i = 0; i < 50; ++i) {
      const std::string number = std::to_string(100 + i);
      std::ofstream(inbox / ("request-" + number + ".json"))
          << (i % 5 == 4 ? R"({"action":"update","id":""})"
                         : R"({"action":"create","title":"Task )" + number +
                               R"(","project":"Home","dueDate":"2024-05-01","priority":"high"})");
    }
    state.ResumeTiming();
    auto entries = take_inbox_entries(context);
    must(entries.has_value() && entries->requests.size() == 40, "take");
  }
}

// 50 files that can't be read as text sort before 50 valid requests: the
// junk stays, and must neither hold the requests back nor cost much.
void BM_TakeInboxJunkFirst(benchmark::State& state) {
  BenchDir dir;
  const Context context = dir.context();
  const fs::path inbox = dir.path / "com.brindleway.tickwell" / "inbox";
  // Each skipped file writes a line to standard error; not part of the figure.
  const int saved_stderr = ::dup(2);
  const int null_fd = ::open("/dev/null", O_WRONLY);
  for (auto _ : state) {
    state.PauseTiming();
    fs::remove_all(inbox);
    fs::create_directories(inbox);
    clear_taken_requests(context);
    for (int i = 0; i < 50; ++i) {
      std::ofstream(inbox / ("a-junk-" + std::to_string(100 + i) + ".json")) << "{\"title\":\"caf\xE9\"}";
      std::ofstream(inbox / ("b-request-" + std::to_string(100 + i) + ".json"))
          << R"({"action":"create","title":"Task","project":"Home","priority":"high"})";
    }
    ::dup2(null_fd, 2);
    state.ResumeTiming();
    auto entries = take_inbox_entries(context);
    state.PauseTiming();
    ::dup2(saved_stderr, 2);
    must(entries.has_value() && entries->requests.size() == 50 && entries->refused == 50, "take behind junk");
    state.ResumeTiming();
  }
  ::close(null_fd);
  ::close(saved_stderr);
}

BENCHMARK(BM_SaveSyncOff)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SaveSyncOnChanged)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SaveSyncOnCurrent)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TakeInbox50)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_TakeInboxJunkFirst)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
  if (!bench::run_benchmarks(argc, argv)) return 1;

  const auto& s = seconds_per_run();
  if (s.contains("off")) {
    for (const char* with : {"on, changed", "on, current"}) {
      if (s.contains(with)) {
        std::printf("save with sync %s / sync off: %.2fx (target <= 1.50x)\n", with,
                    s.at(with) / s.at("off"));
      }
    }
  }
  return 0;
}
