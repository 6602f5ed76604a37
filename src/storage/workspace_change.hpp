// One change to the stored workspace: records put, ids removed, records
// placed, per list. Applied in one transaction that touches only the rows
// the change names.
#pragma once

#include <expected>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "context.hpp"
#include "records.hpp"
#include "sqlite_handle.hpp"

namespace tickwell::storage {

// Moves record `id` to just after record `after`; no `after` means first.
struct Placement {
  std::string id;
  std::optional<std::string> after;

  bool operator==(const Placement&) const = default;
};

template <typename Record>
struct ListChange {
  std::vector<Record> put;          // replaced in place, or added at the end when new
  std::vector<std::string> remove;  // ids not stored are ignored
  std::vector<Placement> place;     // applied in the order given, after puts and removals

  bool empty() const { return put.empty() && remove.empty() && place.empty(); }
  bool operator==(const ListChange&) const = default;
};

struct WorkspaceChange {
  ListChange<Project> projects;
  ListChange<Task> tasks;
  ListChange<Note> notes;

  bool empty() const { return projects.empty() && tasks.empty() && notes.empty(); }
  bool operator==(const WorkspaceChange&) const = default;
};

// Applies the change in one transaction, then runs the automatic backup from
// the stored rows. A refused change stores nothing: the inbox requests named
// in `handled_requests` stay on record too. An empty change stores nothing
// but still takes those requests off the record. A committed change leaves
// the sync snapshot marked as due (see refresh_pending_snapshot); it is not
// written here.
std::expected<void, std::string> save_changes(const Context& context, const WorkspaceChange& change,
                                              std::span<const std::string> handled_requests = {});

// The same transaction on an open connection, without the side duties.
std::expected<void, std::string> apply_changes(sqlite3* db, const WorkspaceChange& change,
                                               std::span<const std::string> handled_requests = {});

}  // namespace tickwell::storage
