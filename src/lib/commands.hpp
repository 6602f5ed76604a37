// The command surface: the program's commands by name, their argument checks
// and the turning of outcomes into answers for the page.
#pragma once

#include <expected>
#include <functional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "app.hpp"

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

}  // namespace tickwell
