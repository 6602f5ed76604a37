// The schema script that every new connection runs.
#pragma once

namespace tickwell::storage {

// The layout this program reads and writes, kept in the file as
// "PRAGMA user_version". A file at an older number is brought up to this one
// when it is opened; a file at a newer one was laid out by a later version,
// whose additions this program would lose on its first save, so it is only
// read. Version 2 added the tasks' reminder time and repeat rule, which an
// earlier program's save would drop.
inline constexpr int kSchemaVersion = 2;

// Idempotent: foreign keys on, WAL journal, the five tables and two indexes.
inline constexpr const char* kSchemaScript =
    "PRAGMA foreign_keys = ON;"
    "PRAGMA journal_mode = WAL;"
    "CREATE TABLE IF NOT EXISTS metadata (key TEXT PRIMARY KEY, value TEXT NOT NULL);"
    "CREATE TABLE IF NOT EXISTS projects ("
    "id TEXT PRIMARY KEY, "
    "name TEXT NOT NULL, "
    "description TEXT NOT NULL DEFAULT '', "
    "notes TEXT NOT NULL DEFAULT '', "
    "color TEXT NOT NULL, "
    "created_at TEXT NOT NULL, "
    "position INTEGER NOT NULL);"
    "CREATE TABLE IF NOT EXISTS tasks ("
    "id TEXT PRIMARY KEY, "
    "project_id TEXT NOT NULL REFERENCES projects(id) ON DELETE CASCADE, "
    "title TEXT NOT NULL, "
    "note TEXT NOT NULL DEFAULT '', "
    "due_date TEXT NOT NULL DEFAULT '', "
    "priority TEXT NOT NULL CHECK (priority IN ('low', 'medium', 'high')), "
    "completed INTEGER NOT NULL CHECK (completed IN (0, 1)), "
    "created_at TEXT NOT NULL, "
    "completed_at TEXT, "
    "position INTEGER NOT NULL, "
    "remind_at TEXT, "
    "repeat TEXT);"
    "CREATE TABLE IF NOT EXISTS notes ("
    "id TEXT PRIMARY KEY, "
    "project_id TEXT NOT NULL REFERENCES projects(id) ON DELETE CASCADE, "
    "title TEXT NOT NULL DEFAULT '', "
    "body TEXT NOT NULL DEFAULT '', "
    "created_at TEXT NOT NULL, "
    "updated_at TEXT NOT NULL, "
    "position INTEGER NOT NULL);"
    "CREATE INDEX IF NOT EXISTS tasks_project_id ON tasks(project_id);"
    "CREATE INDEX IF NOT EXISTS notes_project_id ON notes(project_id);"
    // Inbox requests handed to the page whose effect no save holds yet, in
    // the order taken; `file` tells the request file apart from a later one
    // of the same name.
    "CREATE TABLE IF NOT EXISTS inbox_taken ("
    "seq INTEGER PRIMARY KEY, "
    "request TEXT NOT NULL UNIQUE, "
    "entry TEXT NOT NULL, "
    "file TEXT NOT NULL, "
    "taken_at INTEGER NOT NULL);";

// Run once the columns are in place (an older file gains remind_at on
// opening): the reminder scheduler reads open tasks by their reminder time
// after every change, from this index alone. Partial, so tasks without a
// reminder cost a save nothing here.
inline constexpr const char* kReminderIndexScript =
    "CREATE INDEX IF NOT EXISTS tasks_remind_at ON tasks(remind_at, completed, id) WHERE remind_at IS NOT NULL;";

}  // namespace tickwell::storage
