// Saving and loading a large workspace, each next to a floor: the same rows
// written or read with bare prepared statements in one transaction on the
// same schema. The ratios at the end are what to watch. A save is also timed
// from the request text, as the bridge receives it from the page.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <optional>
#include <string>

#include "lib/bridge.hpp"
#include "lib/commands.hpp"
#include "lib/save_request.hpp"
#include "lib/storage_worker.hpp"
#include "storage/backups.hpp"
#include "storage/database.hpp"
#include "storage/records_json.hpp"
#include "storage/snapshot_refresh.hpp"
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

void bind(sqlite3_stmt* s, int i, const std::string& text) {
  sqlite3_bind_text(s, i, text.data(), static_cast<int>(text.size()), SQLITE_STATIC);
}

// Inserts the rows in one transaction; `first` runs inside it before the inserts.
void insert_floor(sqlite3* db, const AppData& data, const char* first = nullptr) {
  must(execute_sql(db, "BEGIN DEFERRED").has_value(), "begin");
  if (first) must(execute_sql(db, first).has_value(), first);
  {
    auto ps = prepare_statement(db, "INSERT INTO projects (id, name, description, notes, color, created_at, position) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7)");
    auto ts = prepare_statement(db, "INSERT INTO tasks (id, project_id, title, note, due_date, priority, completed, created_at, completed_at, remind_at, repeat, position) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, ?11, ?12)");
    auto ns = prepare_statement(db, "INSERT INTO notes (id, project_id, title, body, created_at, updated_at, position) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7)");
    must(ps && ts && ns, "prepare");
    for (std::size_t i = 0; i < data.projects.size(); ++i) {
      const auto& p = data.projects[i];
      sqlite3_stmt* s = ps->get();
      bind(s, 1, p.id); bind(s, 2, p.name); bind(s, 3, p.description); bind(s, 4, p.notes);
      bind(s, 5, p.color); bind(s, 6, p.created_at); sqlite3_bind_int64(s, 7, static_cast<sqlite3_int64>(i));
      must(sqlite3_step(s) == SQLITE_DONE, "project");
      sqlite3_reset(s);
    }
    for (std::size_t i = 0; i < data.tasks.size(); ++i) {
      const auto& t = data.tasks[i];
      sqlite3_stmt* s = ts->get();
      bind(s, 1, t.id); bind(s, 2, t.project_id); bind(s, 3, t.title); bind(s, 4, t.note);
      bind(s, 5, t.due_date); bind(s, 6, t.priority); sqlite3_bind_int(s, 7, t.completed);
      bind(s, 8, t.created_at);
      if (t.completed_at) bind(s, 9, *t.completed_at); else sqlite3_bind_null(s, 9);
      if (t.remind_at) bind(s, 10, *t.remind_at); else sqlite3_bind_null(s, 10);
      if (t.repeat) bind(s, 11, *t.repeat); else sqlite3_bind_null(s, 11);
      sqlite3_bind_int64(s, 12, static_cast<sqlite3_int64>(i));
      must(sqlite3_step(s) == SQLITE_DONE, "task");
      sqlite3_reset(s);
    }
    for (std::size_t i = 0; i < data.notes.size(); ++i) {
      const auto& n = data.notes[i];
      sqlite3_stmt* s = ns->get();
      bind(s, 1, n.id); bind(s, 2, n.project_id); bind(s, 3, n.title); bind(s, 4, n.body);
      bind(s, 5, n.created_at); bind(s, 6, n.updated_at); sqlite3_bind_int64(s, 7, static_cast<sqlite3_int64>(i));
      must(sqlite3_step(s) == SQLITE_DONE, "note");
      sqlite3_reset(s);
    }
  }
  must(execute_sql(db, "COMMIT").has_value(), "commit");
}

// Steps every row and touches every column, without building records.
std::size_t select_floor(sqlite3* db) {
  std::size_t bytes = 0;
  for (const char* sql :
       {"SELECT id, name, description, notes, color, created_at FROM projects ORDER BY position",
        "SELECT id, project_id, title, note, due_date, priority, completed, created_at, completed_at, remind_at, repeat FROM tasks ORDER BY position",
        "SELECT id, project_id, title, body, created_at, updated_at FROM notes ORDER BY position"}) {
    auto q = prepare_statement(db, sql);
    must(q.has_value(), "prepare select");
    while (sqlite3_step(q->get()) == SQLITE_ROW) {
      for (int c = 0, n = sqlite3_column_count(q->get()); c < n; ++c) {
        if (sqlite3_column_type(q->get(), c) == SQLITE_INTEGER) {
          benchmark::DoNotOptimize(sqlite3_column_int64(q->get(), c));
        } else {
          benchmark::DoNotOptimize(sqlite3_column_text(q->get(), c));
          bytes += static_cast<std::size_t>(sqlite3_column_bytes(q->get(), c));
        }
      }
    }
  }
  return bytes;
}

void BM_SaveData(benchmark::State& state) {
  BenchDir dir;
  const Context context = dir.context();
  must(save_data(context, workspace()).has_value(), "first save");
  timed_loop(state, "save", [&] { must(save_data(context, workspace()).has_value(), "save"); });
}

// The text of a save request as the bridge receives it from the page.
std::string save_request_text(const AppData& data) {
  return R"({"cmd":"save_data","args":{"data":)" + bench::workspace_text(data) + "}}";
}

// A save timed from the request text: the bridge's reading of the request,
// the command's reading of the workspace, then the save itself.
void save_through_bridge(const tickwell::App& app, const std::string& text) {
  const std::string answer = tickwell::answer_command_request_text(app, tickwell::dispatch_command_text, text);
  must(answer == R"({"ok":null})", "save request");
}

void BM_SaveRequest(benchmark::State& state) {
  BenchDir dir;
  const tickwell::App app{.storage = dir.context()};
  const std::string text = save_request_text(workspace());
  save_through_bridge(app, text);
  timed_loop(state, "save request", [&] { save_through_bridge(app, text); });
}

// The same from 10k to 100k tasks: µs per task shows whether the cost grows
// with the workspace or faster.
void BM_SaveRequestBySize(benchmark::State& state) {
  BenchDir dir;
  const tickwell::App app{.storage = dir.context()};
  const int tasks = static_cast<int>(state.range(0));
  const std::string text = save_request_text(bench::workspace_with_tasks(tasks));
  save_through_bridge(app, text);
  double total = 0;
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    save_through_bridge(app, text);
    total += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  }
  state.counters["us_per_task"] = total / static_cast<double>(state.iterations()) * 1e6 / tasks;
  seconds_per_run()["save request " + std::to_string(tasks)] = total / static_cast<double>(state.iterations());
}

// The parts of a save through the bridge, each timed alone at the given size:
// reading the request text into records, writing the rows, the side duties
// that follow a committed save (backup spacing, snapshot mark), and freeing.
void BM_SaveRequestParts(benchmark::State& state) {
  BenchDir dir;
  const tickwell::App app{.storage = dir.context()};
  const int tasks = static_cast<int>(state.range(0));
  const std::string text = save_request_text(bench::workspace_with_tasks(tasks));
  save_through_bridge(app, text);
  std::map<std::string, double> parts;
  const auto timed = [&](const char* part, auto body) {
    const auto start = std::chrono::steady_clock::now();
    body();
    parts[part] += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  };
  for (auto _ : state) {
    std::optional<tickwell::SaveRequest> request;
    timed("1 text to records", [&] { request = tickwell::read_save_request(text); });
    must(request.has_value(), "read request");
    const AppData& data = request->data;
    timed("2 write rows", [&] {
      auto db = open_database(app.storage);
      must(db.has_value() && write_data(db->get(), data, {}, true).has_value(), "write");
    });
    timed("3 side duties", [&] {
      run_automatic_backup(app.storage, data);
      refresh_pending_snapshot(app.storage, &data);
    });
    timed("4 free records", [&] { request.reset(); });
  }
  for (const auto& [part, seconds] : parts) {
    std::printf("  save parts %d: %-16s %8.1f ms\n", tasks, part.c_str(),
                seconds / static_cast<double>(state.iterations()) * 1e3);
  }
}

// The same, where rows differ from the stored ones: two workspaces, the second
// edited, saved in turn. Unchanged rows are left alone by a save, so when
// every record's title or timestamp differs this is the most a save of this
// size writes.
void save_alternating(benchmark::State& state, const char* name, void (*edit)(AppData&)) {
  BenchDir dir;
  const tickwell::App app{.storage = dir.context()};
  const int tasks = static_cast<int>(state.range(0));
  AppData other = bench::workspace_with_tasks(tasks);
  edit(other);
  const std::string texts[] = {save_request_text(bench::workspace_with_tasks(tasks)), save_request_text(other)};
  save_through_bridge(app, texts[1]);
  double total = 0;
  std::size_t turn = 0;
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    save_through_bridge(app, texts[turn++ % 2]);
    total += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  }
  state.counters["us_per_task"] = total / static_cast<double>(state.iterations()) * 1e6 / tasks;
  seconds_per_run()[name + std::to_string(tasks)] = total / static_cast<double>(state.iterations());
}

void BM_SaveRequestAllChangedBySize(benchmark::State& state) {
  save_alternating(state, "save request all changed ", [](AppData& data) {
    for (auto& p : data.projects) p.name += " (renamed)";
    for (auto& t : data.tasks) t.title += " (renamed)";
    for (auto& n : data.notes) n.updated_at = "2024-01-09T08:00:00.000Z";
  });
}

// One task added at the front and taken away again: every other task's
// position moves by one, the rest of each row stays.
void BM_SaveRequestFrontAddedBySize(benchmark::State& state) {
  save_alternating(state, "save request front added ", [](AppData& data) {
    tickwell::storage::Task added = data.tasks.front();
    added.id = "task-added-at-the-front";
    data.tasks.insert(data.tasks.begin(), added);
  });
}

// The floor for the same sizes: the rows inserted bare into emptied tables.
void BM_SaveFloorBySize(benchmark::State& state) {
  BenchDir dir;
  auto db = open_database(dir.context());
  must(db.has_value(), "open");
  const int tasks = static_cast<int>(state.range(0));
  const AppData data = bench::workspace_with_tasks(tasks);
  double total = 0;
  for (auto _ : state) {
    state.PauseTiming();
    must(execute_sql(db->get(), "DELETE FROM tasks; DELETE FROM notes; DELETE FROM projects").has_value(), "empty");
    state.ResumeTiming();
    const auto start = std::chrono::steady_clock::now();
    insert_floor(db->get(), data);
    total += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  }
  seconds_per_run()["save floor " + std::to_string(tasks)] = total / static_cast<double>(state.iterations());
}

// One change as the page sends it for a click: one task crossed off or
// reopened (put in place), or one new task added at the front (the composer),
// from the request text through the command surface, on a workspace of the
// given size. Its cost should not grow with the workspace.
void save_change_by_size(benchmark::State& state, bool composer) {
  BenchDir dir;
  const tickwell::App app{.storage = dir.context()};
  const int tasks = static_cast<int>(state.range(0));
  AppData data = bench::workspace_with_tasks(tasks);
  must(save_data(app.storage, data).has_value(), "first save");
  tickwell::storage::Task task = data.tasks[data.tasks.size() / 2];
  int added = 0;
  double total = 0;
  for (auto _ : state) {
    state.PauseTiming();
    std::string change;
    if (composer) {
      task.id = "task-new-" + std::to_string(added++);
      change = R"({"tasks":{"put":[)" + tickwell::storage::to_json(task).dump() + R"(],"place":[{"id":")" + task.id +
               R"(","after":null}]}})";
    } else {
      task.completed = !task.completed;
      task.completed_at = task.completed ? std::optional<std::string>("2024-02-02T00:00:00.000Z") : std::nullopt;
      change = R"({"tasks":{"put":[)" + tickwell::storage::to_json(task).dump() + "]}}";
    }
    const std::string text = R"({"cmd":"save_changes","args":{"changes":)" + change + "}}";
    state.ResumeTiming();
    const auto start = std::chrono::steady_clock::now();
    save_through_bridge(app, text);
    total += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  }
  state.counters["us_per_change"] = total / static_cast<double>(state.iterations()) * 1e6;
}

void BM_SaveChangeCrossOff(benchmark::State& state) { save_change_by_size(state, false); }
void BM_SaveChangeComposer(benchmark::State& state) { save_change_by_size(state, true); }

void BM_SaveFloor(benchmark::State& state) {
  BenchDir dir;
  auto db = open_database(dir.context());
  must(db.has_value(), "open");
  double total = 0;
  for (auto _ : state) {
    state.PauseTiming();
    must(execute_sql(db->get(), "DELETE FROM tasks; DELETE FROM notes; DELETE FROM projects").has_value(), "empty");
    state.ResumeTiming();
    const auto start = std::chrono::steady_clock::now();
    insert_floor(db->get(), workspace());
    total += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  }
  seconds_per_run()["save floor"] = total / static_cast<double>(state.iterations());
}

// The whole of a save's database work done bare, on a connection opened and
// closed for each save as every command did before the connection was kept:
// open with the same settings, delete the old rows, insert, mark, commit,
// close (with its checkpoint). A save now keeps its connection, so it should
// come in below this; its distance to the insert floor is mostly the deletes.
void BM_ReplaceFloor(benchmark::State& state) {
  BenchDir dir;
  must(save_data(dir.context(), workspace()).has_value(), "save");
  const std::string file = (dir.path / "com.brindleway.tickwell" / "tickwell.sqlite3").string();
  timed_loop(state, "replace floor", [&] {
    sqlite3* raw = nullptr;
    must(sqlite3_open_v2(file.c_str(), &raw, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr) ==
             SQLITE_OK, "open");
    Connection db(raw);
    must(execute_sql(db.get(), "PRAGMA foreign_keys = ON; PRAGMA journal_mode = WAL; "
                               "PRAGMA cache_size = -16384").has_value(), "settings");
    insert_floor(db.get(), workspace(),
                 "DELETE FROM tasks; DELETE FROM notes; DELETE FROM projects; "
                 "INSERT OR REPLACE INTO metadata (key, value) VALUES ('initialized', '1')");
  });
}

void BM_LoadData(benchmark::State& state) {
  BenchDir dir;
  const Context context = dir.context();
  must(save_data(context, workspace()).has_value(), "save");
  timed_loop(state, "load", [&] {
    auto data = load_data(context, std::nullopt);
    must(data.has_value() && data->tasks.size() == 10000, "load");
  });
}

void BM_LoadFloor(benchmark::State& state) {
  BenchDir dir;
  must(save_data(dir.context(), workspace()).has_value(), "save");
  auto db = open_database(dir.context());
  must(db.has_value(), "open");
  timed_loop(state, "load floor", [&] { benchmark::DoNotOptimize(select_floor(db->get())); });
}

// A load at start from the request text to the answer text, as the bridge
// answers it, next to its floor: the same rows stepped bare. Both start from
// an empty page cache, as a load does (it hands its pages back afterwards).
void BM_LoadRequestBySize(benchmark::State& state) {
  BenchDir dir;
  const tickwell::App app{.storage = dir.context()};
  const int tasks = static_cast<int>(state.range(0));
  must(save_data(app.storage, bench::workspace_with_tasks(tasks)).has_value(), "save");
  const std::string text = R"({"cmd":"load_data","args":{}})";
  double total = 0;
  std::size_t answer_size = 0;
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    const std::string answer = tickwell::answer_command_request_text(app, tickwell::dispatch_command_text, text);
    total += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    must(answer.starts_with(R"({"ok":{"projects":)"), "load request");
    answer_size = answer.size();
  }
  state.counters["MB"] = static_cast<double>(answer_size) / 1e6;
  seconds_per_run()["load request " + std::to_string(tasks)] = total / static_cast<double>(state.iterations());
}

void BM_LoadFloorBySize(benchmark::State& state) {
  BenchDir dir;
  const int tasks = static_cast<int>(state.range(0));
  must(save_data(dir.context(), bench::workspace_with_tasks(tasks)).has_value(), "save");
  auto db = open_database(dir.context());
  must(db.has_value(), "open");
  double total = 0;
  for (auto _ : state) {
    sqlite3_db_release_memory(db->get());
    const auto start = std::chrono::steady_clock::now();
    benchmark::DoNotOptimize(select_floor(db->get()));
    total += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  }
  seconds_per_run()["load floor " + std::to_string(tasks)] = total / static_cast<double>(state.iterations());
}

BENCHMARK(BM_SaveData)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SaveRequest)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SaveRequestBySize)->Arg(10000)->Arg(50000)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SaveRequestAllChangedBySize)->Arg(10000)->Arg(50000)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SaveRequestFrontAddedBySize)->Arg(10000)->Arg(50000)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SaveRequestParts)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SaveFloorBySize)->Arg(10000)->Arg(50000)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SaveChangeCrossOff)->Arg(1000)->Arg(10000)->Arg(50000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_SaveChangeComposer)->Arg(1000)->Arg(10000)->Arg(50000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_SaveFloor)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReplaceFloor)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LoadRequestBySize)->Arg(10000)->Arg(50000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LoadFloorBySize)->Arg(10000)->Arg(50000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LoadData)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LoadFloor)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  // The heap set up as the program sets it.
  tickwell::keep_freed_heap_small();
  if (!bench::run_benchmarks(argc, argv)) return 1;

  auto& f = seconds_per_run();
  auto ratio = [&](const char* name, const char* floor) {
    if (f.count(name) && f.count(floor) && f[floor] > 0) {
      std::printf("%s %.1f ms / %s %.1f ms = %.2fx\n", name, f[name] * 1e3, floor, f[floor] * 1e3,
                  f[name] / f[floor]);
    }
  };
  ratio("save", "save floor");
  ratio("save request", "save floor");
  ratio("save", "replace floor");
  ratio("load", "load floor");
  for (const char* size : {"10000", "50000"}) {
    ratio((std::string("load request ") + size).c_str(), (std::string("load floor ") + size).c_str());
  }
  for (const char* size : {"10000", "50000", "100000"}) {
    ratio((std::string("save request ") + size).c_str(), (std::string("save floor ") + size).c_str());
    ratio((std::string("save request all changed ") + size).c_str(), (std::string("save floor ") + size).c_str());
    ratio((std::string("save request front added ") + size).c_str(), (std::string("save floor ") + size).c_str());
  }
  return 0;
}
