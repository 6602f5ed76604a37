// Arming the reminder scheduler after a change, in a workspace of 50,000
// tasks of which 5,000 (all open) carry a reminder: the query of the stored
// reminders, the settings and marks, and the pick of what is due and of the
// next wake. Target: at most 1 ms. A save re-arms like this every time.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>

#include "bench_support.hpp"
#include "lib/app.hpp"
#include "lib/reminders.hpp"
#include "storage/database.hpp"
#include "storage/metadata.hpp"
#include "storage/workspace.hpp"

namespace {

using bench::BenchDir;
using bench::must;
using bench::seconds_per_run;
using bench::timed_loop;
using namespace tickwell;

constexpr int kTasks = 50'000;
constexpr int kReminders = 5'000;

// Reminders spread over 40 days around `now`, one every few minutes: a tenth
// already past (shown and marked on the first look), the rest to come.
void add_reminders(const storage::Context& context, std::int64_t now) {
  auto db = storage::open_database(context);
  must(db.has_value(), "open");
  auto update = storage::prepare_statement(db->get(), "UPDATE tasks SET remind_at = ?1 WHERE id = ?2");
  must(update.has_value(), "prepare");
  must(storage::execute_sql(db->get(), "BEGIN").has_value(), "begin");
  const auto& tasks = bench::workspace_with_tasks(kTasks).tasks;
  int added = 0;
  for (const auto& task : tasks) {
    if (task.completed || added == kReminders) continue;
    const std::int64_t at = now + (added - kReminders / 10) * 11 * 60;
    const std::string text = civil_minute_text(at);
    sqlite3_bind_text(update->get(), 1, text.c_str(), -1, SQLITE_TRANSIENT);
    sqlite3_bind_text(update->get(), 2, task.id.c_str(), -1, SQLITE_TRANSIENT);
    must(sqlite3_step(update->get()) == SQLITE_DONE, "update");
    sqlite3_reset(update->get());
    ++added;
  }
  must(storage::execute_sql(db->get(), "COMMIT").has_value(), "commit");
  must(added == kReminders, "enough open tasks");
}

void BM_ArmAfterChange(benchmark::State& state) {
  BenchDir dir;
  App app{.storage = dir.context()};
  const std::int64_t epoch = 1'797'000'000;
  app.reminder_clock = [epoch] { return epoch; };
  must(storage::store_data(app.storage, bench::workspace_with_tasks(kTasks), {}).has_value(), "save");
  add_reminders(app.storage, local_civil_seconds(epoch));
  // The first look marks the past ones, as a running program would have.
  const ReminderCheck first = check_reminders(app);
  must(first.wake_in.has_value(), "a reminder to wait for");
  std::size_t shown = 0;
  timed_loop(state, "arm", [&] {
    const ReminderCheck check = check_reminders(app);
    shown += check.notices.size();
    benchmark::DoNotOptimize(check.wake_in);
  });
  must(shown == 0, "nothing shown twice");
  state.counters["first look shown"] = static_cast<double>(first.notices.size());
}

BENCHMARK(BM_ArmAfterChange)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
  if (!bench::run_benchmarks(argc, argv)) return 1;
  auto& figures = seconds_per_run();
  if (figures.count("arm")) {
    std::printf("arming after a change, %d tasks / %d reminders: %.3f ms (target 1 ms)\n", kTasks, kReminders,
                figures["arm"] * 1e3);
  }
  return 0;
}
