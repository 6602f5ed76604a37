// Reading a whole workspace's JSON text, as a save request or a snapshot
// brings it, at 10k, 50k and 100k tasks. The strict reading (which refuses
// duplicate keys) sits next to nlohmann's plain parse of the same text, the
// floor; µs per task should stay flat as the workspace grows. The direct read
// into records, which a whole-workspace save takes, is printed beside them.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstddef>
#include <cstdio>
#include <map>
#include <optional>
#include <string>
#include <utility>

#include "storage/records_json.hpp"
#include "storage/workspace_reader.hpp"
#include "bench_support.hpp"

namespace {

using namespace tickwell::storage;
using bench::must;

constexpr int kSizes[] = {10000, 50000, 100000};

const std::string& text_with_tasks(int tasks) {
  static std::map<int, std::string> texts;
  auto it = texts.find(tasks);
  if (it == texts.end()) {
    it = texts.emplace(tasks, bench::workspace_text(bench::workspace_with_tasks(tasks))).first;
  }
  return it->second;
}

// Mean seconds per parse by reader and size, for the table at the end.
std::map<std::pair<std::string, int>, double>& figures() {
  static std::map<std::pair<std::string, int>, double> table;
  return table;
}

template <typename Parse>
void parse_loop(benchmark::State& state, const char* name, Parse parse) {
  const int tasks = static_cast<int>(state.range(0));
  const std::string& text = text_with_tasks(tasks);
  double total = 0;
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    const SortedJson value = parse(text);
    total += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    must(value.at("tasks").size() == static_cast<std::size_t>(tasks), name);
  }
  const double seconds = total / static_cast<double>(state.iterations());
  figures()[{name, tasks}] = seconds;
  state.counters["us_per_task"] = seconds * 1e6 / tasks;
  state.counters["MB"] = static_cast<double>(text.size()) / 1e6;
}

void BM_ParseStrict(benchmark::State& state) {
  parse_loop(state, "strict", [](const std::string& text) {
    auto value = parse_json_strict(text);
    must(value.has_value(), "strict parse");
    return std::move(*value);
  });
}

// nlohmann's own parse with no duplicate check: the floor.
void BM_ParseFloor(benchmark::State& state) {
  parse_loop(state, "floor", [](const std::string& text) { return SortedJson::parse(text); });
}

// The workspace read straight into records, as a whole-workspace save
// request is: simdjson's document, the duplicate-key check, the records. Its
// figures stand next to the strict parse's, which still leaves the records
// to be read from the JSON value.
void BM_ReadRecordsDirect(benchmark::State& state) {
  const int tasks = static_cast<int>(state.range(0));
  const std::string& text = text_with_tasks(tasks);
  double total = 0;
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    std::optional<AppData> data;
    if (is_plain_json_text(text)) {
      simdjson::dom::parser parser;
      const simdjson::padded_string padded(text);
      simdjson::dom::element root;
      if (!parser.parse(padded).get(root) && !has_duplicate_keys(root)) data = read_workspace_element(root);
    }
    total += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    must(data && data->tasks.size() == static_cast<std::size_t>(tasks), "direct read");
  }
  const double seconds = total / static_cast<double>(state.iterations());
  figures()[{"direct", tasks}] = seconds;
  state.counters["us_per_task"] = seconds * 1e6 / tasks;
}

BENCHMARK(BM_ReadRecordsDirect)->Arg(10000)->Arg(50000)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ParseStrict)->Arg(10000)->Arg(50000)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ParseFloor)->Arg(10000)->Arg(50000)->Arg(100000)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  if (!bench::run_benchmarks(argc, argv)) return 1;
  std::printf("%-8s %14s %14s %8s %14s\n", "tasks", "strict us/task", "floor us/task", "ratio", "direct us/task");
  for (int tasks : kSizes) {
    auto strict = figures().find({"strict", tasks});
    auto floor = figures().find({"floor", tasks});
    if (strict == figures().end() || floor == figures().end()) continue;
    auto direct = figures().find({"direct", tasks});
    std::printf("%-8d %14.2f %14.2f %7.2fx %14.2f\n", tasks, strict->second * 1e6 / tasks, floor->second * 1e6 / tasks,
                strict->second / floor->second, direct == figures().end() ? 0.0 : direct->second * 1e6 / tasks);
  }
  return 0;
}
