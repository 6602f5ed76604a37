// Bringing another device's snapshot into a workspace of 10,000 tasks of
// which it changed 500: the three-way merge against the replacing load that
// earlier versions did (read, back up, store, read back). The ratio printed
// at the end is the figure to watch (target <= 2x).
#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "storage/backups.hpp"
#include "storage/records_json.hpp"
#include "storage/sync_folder.hpp"
#include "storage/sync_merge.hpp"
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

// Reads the bytes as they are, without newline translation. A file that can't be opened gives an
// empty string, not an error.
std::string read_all(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void write_all(const fs::path& path, const std::string& text) { std::ofstream(path, std::ios::binary) << text; }

// The other device's snapshot: every 20th task edited.
std::string laptop_snapshot(const AppData& data) {
  AppData changed = data;
  // In a workspace of 10,000 tasks this edits indices 0, 20, up to 9980, which makes the 500
  // changes that BM_Merge checks for.
  for (std::size_t i = 0; i < changed.tasks.size(); i += 20) changed.tasks[i].title += " (edited)";
  SortedJson document(to_json(changed));
  document["savedAt"] = 1'900'000'000;
  document["device"] = "laptop";
  return document.dump(2);
}

// The default initialisers run in declaration order: the context and paths need `dir`, and
// `incoming` is made from `local`. Keep that order when adding members.
struct Setup {
  BenchDir dir;
  Context context = dir.context();
  fs::path folder = dir.path / "Sync";
  fs::path snapshot = folder / "tickwell-workspace.json";
  fs::path base = dir.path / "com.brindleway.tickwell" / "tickwell-sync-base.json";
  AppData local = large_workspace();
  std::string incoming = laptop_snapshot(local);
  std::string base_text;

  Setup() {
    must(save_data(context, local).has_value(), "first save");
    fs::create_directory(folder);
    must(set_sync_folder(context, folder.string()).has_value(), "sync folder");
    // Read before any round has run, so that reset() can put back the same base however often a
    // load or merge has replaced it.
    base_text = read_all(base);
  }
  // Each round starts from the same three sides.
  void reset() {
    // The save comes first: with sync on it can rewrite the snapshot itself, which would overwrite
    // the other device's text if that were written earlier.
    must(save_data(context, local).has_value(), "reset the workspace");
    write_all(snapshot, incoming);
    write_all(base, base_text);
  }
};

void BM_LoadReplacing(benchmark::State& state) {
  Setup s;
  double total = 0;
  for (auto _ : state) {
    state.PauseTiming();
    s.reset();
    state.ResumeTiming();
    // The own clock starts after reset(), so the total covers the load alone. It is kept beside
    // the library's timing because main() needs the seconds per run for its ratio.
    const auto start = std::chrono::steady_clock::now();
    must(import_backup(s.context, s.snapshot).has_value(), "load");
    total += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  }
  // The library may call this function several times with growing iteration counts; assigning
  // rather than adding leaves the figure of the last call.
  seconds_per_run()["load"] = total / static_cast<double>(state.iterations());
}

void BM_Merge(benchmark::State& state) {
  Setup s;
  double total = 0;
  for (auto _ : state) {
    state.PauseTiming();
    s.reset();
    state.ResumeTiming();
    const auto start = std::chrono::steady_clock::now();
    auto merged = merge_sync_snapshot(s.context);
    total += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    // Checked after the own clock has stopped. The count also proves that the merge saw the edits:
    // 10,000 / 20 = 500.
    must(merged.has_value() && merged->summary.tasks.changed == 500, "merge");
  }
  seconds_per_run()["merge"] = total / static_cast<double>(state.iterations());
}

// The merge alone, in memory.
void BM_MergeRecordsOnly(benchmark::State& state) {
  const AppData local = large_workspace();
  auto document = parse_json_strict(laptop_snapshot(local));
  must(document.has_value(), "parse");
  const AppData incoming = *app_data_from_json(*document);
  // `local` stands for two of the three sides, so only the incoming side differs and no file is
  // touched.
  timed_loop(state, "records", [&] { benchmark::DoNotOptimize(merge_workspaces(&local, local, incoming, "desk")); });
}

// Real time counts waiting for the disk, which CPU time would leave out; the in-memory merge below
// doesn't need it.
BENCHMARK(BM_LoadReplacing)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Merge)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_MergeRecordsOnly)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  if (!bench::run_benchmarks(argc, argv)) return 1;
  const auto& s = seconds_per_run();
  // A benchmark filter can leave either one out, and the ratio needs both.
  if (s.contains("load") && s.contains("merge")) {
    std::printf("merge of 10,000 tasks with 500 changed / replacing load: %.2fx (target <= 2.00x)\n",
                s.at("merge") / s.at("load"));
  }
  return 0;
}
