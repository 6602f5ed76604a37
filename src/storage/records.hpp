// The workspace and the storage module's other records: plain values, no behaviour.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace tickwell::storage {

struct Project {
  std::string id;
  std::string name;
  std::string description;
  std::string notes;  // free text of earlier versions; the page empties it
  std::string color;
  std::string created_at;

  bool operator==(const Project&) const = default;
};

struct Task {
  std::string id;
  std::string project_id;
  std::string title;
  std::string note;
  std::string due_date;
  std::string priority;
  bool completed = false;
  std::string created_at;
  std::optional<std::string> completed_at;
  // Local "YYYY-MM-DDTHH:MM" and the stored repeat rule; none when unset.
  // Kept as given: the page keeps them well-formed.
  std::optional<std::string> remind_at = std::nullopt;
  std::optional<std::string> repeat = std::nullopt;

  bool operator==(const Task&) const = default;
};

struct Note {
  std::string id;
  std::string project_id;
  std::string title;
  std::string body;
  std::string created_at;
  std::string updated_at;

  bool operator==(const Note&) const = default;
};

// The whole workspace. List order is data and is kept everywhere.
struct AppData {
  std::vector<Project> projects;
  std::vector<Task> tasks;
  std::vector<Note> notes;

  bool operator==(const AppData&) const = default;
};

// One checked request from the inbox folder.
struct InboxEntry {
  std::string id;
  std::string action;
  std::optional<std::string> project;
  std::optional<std::string> title;
  std::optional<std::string> note;
  std::optional<std::string> due_date;
  std::optional<std::string> priority;
  std::optional<std::string> repeat = std::nullopt;     // a stored rule, "" to clear (once checked)
  std::optional<std::string> remind_at = std::nullopt;  // YYYY-MM-DDTHH:MM, "" to clear (once checked)
  std::string source;

  bool operator==(const InboxEntry&) const = default;
};

// A request taken from the inbox and kept on record until a save that holds
// its effect has committed; `key` names it for that save and for the page.
struct TakenRequest {
  std::string key;
  InboxEntry entry;

  bool operator==(const TakenRequest&) const = default;
};

// The sync folder's status as the page sees it.
struct SyncState {
  std::optional<std::string> folder;
  std::uint64_t last_seen = 0;
  std::optional<std::uint64_t> remote_saved_at;
  std::optional<std::string> remote_device;

  bool operator==(const SyncState&) const = default;
};

}  // namespace tickwell::storage
