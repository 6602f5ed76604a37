// The command surface: the program's commands by name, their argument checks
// and the turning of outcomes into answers for the page.
#pragma once

#include <expected>
#include <functional>
#include <span>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "app.hpp"
#include "storage/records.hpp"

namespace tickwell {

// The answer to one request: a JSON result, or the error text the page's call fails with.
using CommandAnswer = std::expected<nlohmann::ordered_json, std::string>;

// The dispatcher's shape, as the shell calls it for each command of the page.
using Dispatcher = std::function<CommandAnswer(const App& app, std::string_view name, const nlohmann::json& args)>;

// True for the exact (case-sensitive) name of one of the program's commands.
bool is_command(std::string_view name);

// Runs one command. Unknown names and malformed arguments are refused with the
// shell's own texts and run nothing; commands without a result answer null.
CommandAnswer dispatch_command(const App& app, std::string_view name, const nlohmann::json& args);

// The same, answered as the bridge's answer text ({"ok": result} or {"error":
// text}). Results that are whole workspaces are written straight from the
// records, with no JSON value of the workspace in between.
std::string dispatch_command_text(const App& app, std::string_view name, const nlohmann::json& args);

// save_data's work once its arguments are read: stores the workspace and
// the inbox requests it holds, answered as the bridge's answer text.
std::string save_workspace_text(const App& app, const storage::AppData& data,
                                std::span<const std::string> handled_requests);

// Commands that touch the window system (the global-shortcut service) run on
// the main thread; every other command may run on the storage worker.
bool needs_main_thread(std::string_view name);

}  // namespace tickwell
