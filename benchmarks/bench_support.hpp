// What the storage benchmarks share: the large workspace (100 projects,
// 10,000 tasks, 1,000 notes) and workspaces of other sizes in the same
// proportions, a temporary data directory, and the timing of
// each benchmark for the ratios printed at the end.
#pragma once

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <utility>

#include "storage/context.hpp"
#include "storage/records.hpp"
#include "storage/records_json.hpp"

namespace bench {

namespace fs = std::filesystem;
using tickwell::storage::AppData;
using tickwell::storage::Context;

// One project per 100 tasks and one note per 10, as in the large workspace;
// one task in ten has a reminder time and one in seven a repeat rule.
inline AppData workspace_with_tasks(int task_count) {
  AppData data;
  const int project_count = task_count / 100 > 0 ? task_count / 100 : 1;
  for (int p = 0; p < project_count; ++p) {
    data.projects.push_back({"project-" + std::to_string(1700000000000 + p) + "-a1b2c3",
                             "Project " + std::to_string(p), "A project with a short description",
                             "", "#3366ff", "2024-01-01T09:00:00.000Z"});
  }
  static const char* priorities[] = {"low", "medium", "high"};
  for (int t = 0; t < task_count; ++t) {
    const bool done = t % 3 == 0;
    data.tasks.push_back({"task-" + std::to_string(1700000000000 + t) + "-d4e5f6",
                          data.projects[static_cast<std::size_t>(t % project_count)].id,
                          "Task number " + std::to_string(t),
                          t % 4 == 0 ? "Some note text that a person might write about the task" : "",
                          t % 2 == 0 ? "2024-03-15" : "", priorities[t % 3], done,
                          "2024-01-02T10:00:00.000Z",
                          done ? std::optional<std::string>("2024-01-05T12:00:00.000Z") : std::nullopt,
                          t % 10 == 1 ? std::optional<std::string>("2024-03-15T09:00") : std::nullopt,
                          t % 7 == 2 ? std::optional<std::string>(t % 2 ? "weekly" : "every 2 weeks")
                                     : std::nullopt});
  }
  for (int n = 0; n < task_count / 10; ++n) {
    data.notes.push_back({"note-" + std::to_string(1700000000000 + n) + "-g7h8i9",
                          data.projects[static_cast<std::size_t>(n % project_count)].id,
                          "Note " + std::to_string(n), std::string(400, 'x'), "2024-01-03T08:00:00.000Z",
                          "2024-01-04T08:00:00.000Z"});
  }
  return data;
}

inline AppData large_workspace() { return workspace_with_tasks(10000); }

// The workspace as the page sends it: compact JSON in declared key order.
inline std::string workspace_text(const AppData& data) {
  auto text = tickwell::storage::dump_json(tickwell::storage::to_json(data));
  if (!text) {
    std::fprintf(stderr, "benchmark setup failed: %s\n", text.error().c_str());
    std::abort();
  }
  return std::move(*text);
}

inline const AppData& workspace() {
  static const AppData data = large_workspace();
  return data;
}

struct BenchDir {
  fs::path path;
  BenchDir() {
    std::string pattern = (fs::temp_directory_path() / "tickwell-bench-XXXXXX").string();
    if (!mkdtemp(pattern.data())) std::abort();
    path = pattern;
  }
  ~BenchDir() {
    std::error_code ec;
    fs::remove_all(path, ec);
  }
  // A fixed clock: only the first save takes a backup, so repeated saves
  // measure the same work.
  Context context() const {
    return Context{.data_dir = path / "com.brindleway.tickwell",
                   .clock = [] { return std::int64_t{1'700'000'000}; }};
  }
};

inline void must(bool ok, const char* what) {
  if (!ok) {
    std::fprintf(stderr, "benchmark setup failed: %s\n", what);
    std::abort();
  }
}

// Mean seconds per iteration of the last run of each benchmark, for the ratios.
inline std::map<std::string, double>& seconds_per_run() {
  static std::map<std::string, double> figures;
  return figures;
}

template <typename Body>
void timed_loop(benchmark::State& state, const char* name, Body body) {
  double total = 0;
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    body();
    total += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  }
  seconds_per_run()[name] = total / static_cast<double>(state.iterations());
}

// Runs every registered benchmark; false when the arguments were not understood.
inline bool run_benchmarks(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return false;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return true;
}

}  // namespace bench
