// The three-way merge of two workspaces: decide each record by id, then lay
// the kept ones out in the incoming order with this device's own additions
// where they stood, then bring back projects that kept records still need.
#include "sync_merge.hpp"

#include <algorithm>
#include <cstdint>
#include <string_view>
#include <type_traits>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace tickwell::storage {
namespace {

// The fields of each record apart from its id. `settles` marks a field whose
// difference alone is no conflict: it follows other fields (a note's edit
// time, a task's completion time) and takes the value of the winning side.
template <typename Fn>
void for_each_field(const Project*, Fn&& fn) {
  fn(&Project::name, false);
  fn(&Project::description, false);
  fn(&Project::notes, false);
  fn(&Project::color, false);
  fn(&Project::created_at, false);
}

template <typename Fn>
void for_each_field(const Task*, Fn&& fn) {
  fn(&Task::project_id, false);
  fn(&Task::title, false);
  fn(&Task::note, false);
  fn(&Task::due_date, false);
  fn(&Task::priority, false);
  fn(&Task::completed, false);
  fn(&Task::created_at, false);
  fn(&Task::completed_at, true);
  fn(&Task::remind_at, false);
  fn(&Task::repeat, false);
}

template <typename Fn>
void for_each_field(const Note*, Fn&& fn) {
  fn(&Note::project_id, false);
  fn(&Note::title, false);
  fn(&Note::body, false);
  fn(&Note::created_at, false);
  fn(&Note::updated_at, true);
}

// FNV-1a over the parts, as six base-36 characters: stable across runs and
// machines, so both devices name the same copy alike.
std::string short_hash(std::initializer_list<std::string_view> parts) {
  std::uint64_t hash = 14695981039346656037ull;
  for (std::string_view part : parts) {
    for (unsigned char c : part) {
      hash = (hash ^ c) * 1099511628211ull;
    }
    hash = (hash ^ 0xffu) * 1099511628211ull;  // keeps "ab","c" apart from "a","bc"
  }
  std::string text;
  for (int i = 0; i < 6; ++i) {
    text.push_back("0123456789abcdefghijklmnopqrstuvwxyz"[hash % 36]);
    hash /= 36;
  }
  return text;
}

std::string conflict_suffix(const std::string& device) { return " (conflict from " + device + ")"; }

// This device's version of a record changed on both sides, kept beside the
// incoming one. Projects get no copy.
std::optional<Task> conflict_copy(const Task& mine, const std::string& device) {
  Task copy = mine;
  copy.id = mine.id + "-conflict-" + short_hash({mine.id, device, mine.title, mine.note, mine.due_date,
                                                 mine.priority, mine.project_id});
  copy.title += conflict_suffix(device);
  return copy;
}

std::optional<Note> conflict_copy(const Note& mine, const std::string& device) {
  Note copy = mine;
  copy.id = mine.id + "-conflict-" + short_hash({mine.id, device, mine.title, mine.body, mine.project_id});
  copy.title = mine.title.empty() ? "(conflict from " + device + ")" : mine.title + conflict_suffix(device);
  return copy;
}

std::optional<Project> conflict_copy(const Project&, const std::string&) { return std::nullopt; }

template <typename R>
using Index = std::unordered_map<std::string_view, const R*>;

template <typename R>
Index<R> index_of(const std::vector<R>& records) {
  Index<R> index;
  index.reserve(records.size());
  for (const R& record : records) index.emplace(record.id, &record);
  return index;
}

template <typename R>
const R* find_in(const Index<R>& index, std::string_view id) {
  auto it = index.find(id);
  return it == index.end() ? nullptr : it->second;
}

// One kind of record merged, before projects are brought back and the list built.
template <typename R>
struct Decided {
  std::vector<std::string_view> order;  // ids of both sides in result order
  std::unordered_map<std::string_view, R> kept;
  std::unordered_map<std::string_view, R> gone;         // removed; a project may come back
  std::unordered_map<std::string_view, R> copies;       // by the id of the record they copy
  std::size_t conflicts = 0;
};

// Field by field. `base` is null when the record is new on both sides.
template <typename R>
R merge_fields(const R* base, const R& mine, const R& theirs, bool& conflict) {
  R out = theirs;
  for_each_field(static_cast<const R*>(nullptr), [&](auto member, bool settles) {
    const auto& l = mine.*member;
    const auto& s = theirs.*member;
    if (l == s) return;
    if (base != nullptr && s == base->*member) {
      out.*member = l;
    } else if (base != nullptr && l == base->*member) {
      // theirs, already in place
    } else if (!settles) {
      conflict = true;
    }
  });
  return out;
}

// The incoming order, each id found only here after the id it followed here.
template <typename R>
std::vector<std::string_view> merged_order(const std::vector<R>& local, const std::vector<R>& incoming,
                                           const Index<R>& incoming_index) {
  std::vector<std::string_view> front;
  std::unordered_map<std::string_view, std::vector<std::string_view>> after;
  const std::string* previous = nullptr;
  for (const R& record : local) {
    if (!incoming_index.contains(record.id)) {
      if (previous == nullptr) {
        front.push_back(record.id);
      } else {
        after[*previous].push_back(record.id);
      }
    }
    previous = &record.id;
  }

  std::vector<std::string_view> order;
  order.reserve(local.size() + incoming.size());
  std::vector<std::string_view> stack;  // chains of additions may be long: no recursion
  auto place = [&](std::string_view id) {
    stack.push_back(id);
    while (!stack.empty()) {
      const std::string_view next = stack.back();
      stack.pop_back();
      order.push_back(next);
      if (auto it = after.find(next); it != after.end()) {
        stack.insert(stack.end(), it->second.rbegin(), it->second.rend());
      }
    }
  };
  for (std::string_view id : front) place(id);
  for (const R& record : incoming) place(record.id);
  return order;
}

template <typename R>
Decided<R> decide(const std::vector<R>* base, const std::vector<R>& local, const std::vector<R>& incoming,
                  const std::string& device) {
  const Index<R> base_index = base ? index_of(*base) : Index<R>{};
  const Index<R> local_index = index_of(local);
  const Index<R> incoming_index = index_of(incoming);

  Decided<R> decided;
  decided.order = merged_order(local, incoming, incoming_index);
  decided.kept.reserve(decided.order.size());
  for (std::string_view id : decided.order) {
    const R* mine = find_in(local_index, id);
    const R* theirs = find_in(incoming_index, id);
    const R* before = find_in(base_index, id);
    if (mine && theirs) {
      if (base == nullptr || *mine == *theirs) {
        decided.kept.emplace(id, *theirs);
        continue;
      }
      bool conflict = false;
      decided.kept.emplace(id, merge_fields(before, *mine, *theirs, conflict));
      if (!conflict) continue;
      if (auto copy = conflict_copy(*mine, device)) {
        ++decided.conflicts;
        decided.copies.emplace(id, std::move(*copy));
      }
    } else if (mine) {
      // Gone on the other side: it goes too unless it changed here.
      if (before && *before == *mine) {
        decided.gone.emplace(id, *mine);
      } else {
        decided.kept.emplace(id, *mine);
      }
    } else if (theirs) {
      if (before && *before == *theirs) {
        decided.gone.emplace(id, *theirs);
      } else {
        decided.kept.emplace(id, *theirs);
      }
    }
  }
  return decided;
}

template <typename R>
void bring_back(Decided<R>& decided, std::string_view id) {
  if (decided.kept.contains(id)) return;
  if (auto it = decided.gone.find(id); it != decided.gone.end()) {
    // Keyed by the gone map's own key, which views the input records.
    decided.kept.emplace(it->first, std::move(it->second));
    decided.gone.erase(it);
  }
}

// The kept records in order, copies right after their originals, with what
// changed against this device's list.
template <typename R>
std::vector<R> lay_out(Decided<R>& decided, const std::vector<R>& local, MergeCounts& counts) {
  const Index<R> local_index = index_of(local);
  std::vector<R> out;
  out.reserve(decided.kept.size() + decided.copies.size());
  std::unordered_set<std::string_view> placed;
  for (std::string_view id : decided.order) {
    auto it = decided.kept.find(id);
    if (it == decided.kept.end()) continue;
    const R* mine = find_in(local_index, id);
    auto copy = decided.copies.find(id);
    if (mine == nullptr) {
      ++counts.added;
    } else if (*mine != it->second && copy == decided.copies.end()) {
      ++counts.changed;
    }
    placed.insert(id);
    out.push_back(std::move(it->second));
    if (copy != decided.copies.end() && !decided.kept.contains(copy->second.id) &&
        !placed.contains(copy->second.id)) {
      out.push_back(std::move(copy->second));
    }
  }
  for (const R& record : local) {
    if (!decided.kept.contains(record.id) && !placed.contains(record.id)) ++counts.removed;
  }
  return out;
}

// What the records of one kind say about whether `incoming` saw `own`. Ids
// are random, so `incoming` holding a record that `own` added is proof that
// it did; still holding, in the shared form, a record that `own` changed or
// removed is proof that it did not (a merge would have taken the change).
// Equal edits made on both devices prove nothing either way.
struct Evidence {
  bool shown = false;
  bool contradicted = false;
};

template <typename R>
void weigh(const std::vector<R>& shared, const std::vector<R>& own, const std::vector<R>& incoming,
           Evidence& evidence) {
  const Index<R> shared_index = index_of(shared);
  const Index<R> own_index = index_of(own);
  const Index<R> incoming_index = index_of(incoming);
  for (const R& mine : own) {
    const R* before = find_in(shared_index, mine.id);
    const R* theirs = find_in(incoming_index, mine.id);
    if (before == nullptr) {
      if (theirs) evidence.shown = true;
    } else if (*before != mine && theirs && *theirs == *before) {
      evidence.contradicted = true;
    }
  }
  for (const R& before : shared) {
    if (own_index.contains(before.id)) continue;
    const R* theirs = find_in(incoming_index, before.id);
    if (theirs && *theirs == before) evidence.contradicted = true;
  }
}

// How many of `own`'s records `incoming` holds, by id.
template <typename R>
std::size_t held(const std::vector<R>& own, const std::vector<R>& incoming) {
  const Index<R> incoming_index = index_of(incoming);
  std::size_t count = 0;
  for (const R& record : own) count += incoming_index.contains(record.id) ? 1 : 0;
  return count;
}

using OriginMap = std::unordered_map<std::string, WrittenRecord>;

// FNV-1a over every field, each closed by a byte no text holds alone.
template <typename R>
std::uint64_t fingerprint(const R& record) {
  std::uint64_t hash = 14695981039346656037ull;
  auto add = [&](std::string_view part) {
    for (unsigned char c : part) hash = (hash ^ c) * 1099511628211ull;
    hash = (hash ^ 0xffu) * 1099511628211ull;
  };
  for_each_field(static_cast<const R*>(nullptr), [&](auto member, bool) {
    const auto& value = record.*member;
    using Value = std::decay_t<decltype(value)>;
    if constexpr (std::is_same_v<Value, bool>) {
      add(value ? "1" : "0");
    } else if constexpr (std::is_same_v<Value, std::optional<std::string>>) {
      add(value ? "+" + *value : "-");
    } else {
      add(value);
    }
  });
  return hash;
}

template <typename R>
bool note_kind(OriginMap& origins, const std::vector<R>& written, std::uint64_t number) {
  bool changed = false;
  std::unordered_set<std::string_view> ids;
  ids.reserve(written.size());
  for (const R& record : written) {
    ids.insert(record.id);
    const std::uint64_t print = fingerprint(record);
    auto [it, added] = origins.try_emplace(record.id, WrittenRecord{number, number, print});
    if (!added && it->second.fingerprint != print) it->second = {it->second.first, number, print};
    changed |= added || it->second.changed == number;
  }
  changed |= std::erase_if(origins, [&](const auto& entry) { return !ids.contains(entry.first); }) > 0;
  return changed;
}

// The number of the latest snapshot of this device that `incoming` shows the
// other device took in: it holds a record first written there, one the
// shared state lacks (ids are random, so it can only have come from here).
template <typename R>
std::uint64_t latest_taken(const std::vector<R>& incoming, const Index<R>& shared, const OriginMap& origins) {
  std::uint64_t latest = 0;
  for (const R& record : incoming) {
    if (shared.contains(record.id)) continue;
    if (auto it = origins.find(record.id); it != origins.end() && it->second.first > latest) {
      latest = it->second.first;
    }
  }
  return latest;
}

template <typename R>
std::vector<R> seen_records(const std::vector<R>& base, const Index<R>& shared, const OriginMap& origins,
                            std::uint64_t taken) {
  std::vector<R> kept;
  kept.reserve(base.size());
  for (const R& record : base) {
    const R* before = find_in(shared, record.id);
    auto it = origins.find(record.id);
    const bool sent = it != origins.end() && it->second.changed <= taken &&
                      it->second.fingerprint == fingerprint(record);
    if ((before && *before == record) || sent) {
      kept.push_back(record);
    } else if (before) {
      kept.push_back(*before);
    }
  }
  return kept;
}

}  // namespace

bool note_written(WriteOrigins& origins, const AppData& written) {
  const std::uint64_t number = origins.last + 1;
  bool changed = note_kind(origins.projects, written.projects, number);
  changed |= note_kind(origins.tasks, written.tasks, number);
  changed |= note_kind(origins.notes, written.notes, number);
  // A snapshot equal in every record (a new time only) takes no number.
  if (changed) origins.last = number;
  return changed;
}

AppData seen_by_other(const AppData& base, const AppData* shared, const WriteOrigins& origins,
                      const AppData& incoming) {
  const AppData none;
  const AppData& both = shared ? *shared : none;
  const Index<Project> shared_projects = index_of(both.projects);
  const Index<Task> shared_tasks = index_of(both.tasks);
  const Index<Note> shared_notes = index_of(both.notes);
  const std::uint64_t taken = std::max({latest_taken(incoming.projects, shared_projects, origins.projects),
                                        latest_taken(incoming.tasks, shared_tasks, origins.tasks),
                                        latest_taken(incoming.notes, shared_notes, origins.notes)});
  return {.projects = seen_records(base.projects, shared_projects, origins.projects, taken),
          .tasks = seen_records(base.tasks, shared_tasks, origins.tasks, taken),
          .notes = seen_records(base.notes, shared_notes, origins.notes, taken)};
}

const AppData* choose_merge_base(const AppData* shared, const AppData* own, const AppData& incoming) {
  if (own == nullptr) return shared;
  if (shared == nullptr) {
    // Nothing to weigh against: ids are random, so holding most of this
    // device's records means the other device took them from here.
    const std::size_t total = own->projects.size() + own->tasks.size() + own->notes.size();
    const std::size_t kept = held(own->projects, incoming.projects) + held(own->tasks, incoming.tasks) +
                             held(own->notes, incoming.notes);
    return total > 0 && kept * 2 > total ? own : nullptr;
  }
  Evidence evidence;
  weigh(shared->projects, own->projects, incoming.projects, evidence);
  weigh(shared->tasks, own->tasks, incoming.tasks, evidence);
  weigh(shared->notes, own->notes, incoming.notes, evidence);
  return evidence.shown && !evidence.contradicted ? own : shared;
}

MergeResult merge_workspaces(const AppData* base, const AppData& local, const AppData& incoming,
                             const std::string& local_device) {
  auto projects = decide(base ? &base->projects : nullptr, local.projects, incoming.projects, local_device);
  auto tasks = decide(base ? &base->tasks : nullptr, local.tasks, incoming.tasks, local_device);
  auto notes = decide(base ? &base->notes : nullptr, local.notes, incoming.notes, local_device);

  // No task or note without its project: a project removed on one side stays
  // while the other side still keeps something in it.
  for (const auto& [id, task] : tasks.kept) bring_back(projects, task.project_id);
  for (const auto& [id, copy] : tasks.copies) bring_back(projects, copy.project_id);
  for (const auto& [id, note] : notes.kept) bring_back(projects, note.project_id);
  for (const auto& [id, copy] : notes.copies) bring_back(projects, copy.project_id);

  MergeResult result;
  result.summary.task_conflicts = tasks.conflicts;
  result.summary.note_conflicts = notes.conflicts;
  result.data.projects = lay_out(projects, local.projects, result.summary.projects);
  result.data.tasks = lay_out(tasks, local.tasks, result.summary.tasks);
  result.data.notes = lay_out(notes, local.notes, result.summary.notes);
  return result;
}

void add_summary(MergeSummary& into, const MergeSummary& more) {
  for (auto member : {&MergeSummary::projects, &MergeSummary::tasks, &MergeSummary::notes}) {
    (into.*member).added += (more.*member).added;
    (into.*member).changed += (more.*member).changed;
    (into.*member).removed += (more.*member).removed;
  }
  into.task_conflicts += more.task_conflicts;
  into.note_conflicts += more.note_conflicts;
}

}  // namespace tickwell::storage
