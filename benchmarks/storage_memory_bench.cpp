// What the core keeps in memory after a load and after a save of a whole
// workspace, at 5k and 50k tasks: each command runs on a thread of its own, as
// on the storage worker, and freed heap is handed back from the main thread
// afterwards, as the program does after a large command; the heap is set up as
// the program sets it. Prints the process's
// resident and proportional size (smaps_rollup) before and after, and what
// stays. Not a Google Benchmark: memory, not time, is the figure.
#include <malloc.h>

#include <cstdio>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <thread>

#include "lib/bridge.hpp"
#include "lib/commands.hpp"
#include "lib/storage_worker.hpp"
#include "bench_support.hpp"

namespace {

struct Memory {
  long rss_kib = 0;
  long pss_kib = 0;
};

Memory memory_now() {
  std::ifstream in("/proc/self/smaps_rollup");
  std::stringstream text;
  text << in.rdbuf();
  const std::string all = text.str();
  const auto field = [&](const char* name) {
    std::smatch match;
    const std::regex pattern(std::string("\n") + name + R"(:\s+(\d+) kB)");
    return std::regex_search(all, match, pattern) ? std::stol(match[1]) : -1L;
  };
  return Memory{field("Rss"), field("Pss")};
}

// One command from its request text, on a thread of its own; the answer is
// dropped there too, then freed heap goes back, as after a large command.
std::size_t run_command(const tickwell::App& app, const std::string& text) {
  std::size_t answer_size = 0;
  std::thread worker([&] {
    const std::string answer = tickwell::answer_command_request_text(app, tickwell::dispatch_command_text, text);
    bench::must(answer.starts_with(R"({"ok":)"), "command");
    answer_size = answer.size();
  });
  worker.join();
  malloc_trim(0);
  return answer_size;
}

void report(const char* step, int tasks, const Memory& before, const Memory& after) {
  std::printf("%-6d %-22s rss %7.1f MiB  pss %7.1f MiB  kept %+7.1f MiB\n", tasks, step, after.rss_kib / 1024.0,
              after.pss_kib / 1024.0, (after.pss_kib - before.pss_kib) / 1024.0);
}

void measure(int tasks) {
  bench::BenchDir dir;
  const tickwell::App app{.storage = dir.context()};
  const std::string save = R"({"cmd":"save_data","args":{"data":)" +
                           bench::workspace_text(bench::workspace_with_tasks(tasks)) + "}}";
  const std::string load = R"({"cmd":"load_data","args":{}})";
  malloc_trim(0);
  const Memory start = memory_now();
  report("before", tasks, start, start);
  run_command(app, save);
  const Memory first_save = memory_now();
  report("after the first save", tasks, start, first_save);
  run_command(app, load);
  const Memory after_load = memory_now();
  report("after a load", tasks, start, after_load);
  run_command(app, save);
  const Memory after_save = memory_now();
  report("after a second save", tasks, start, after_save);
}

}  // namespace

int main() {
  // As the program starts.
  tickwell::keep_freed_heap_small();
  std::printf("%-6s %-22s (kept: PSS above the start, the request text aside)\n", "tasks", "step");
  for (const int tasks : {5000, 50000}) measure(tasks);
  return 0;
}
