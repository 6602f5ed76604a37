// A small table-driven parser: each command names its operand and the options
// it accepts; every value is checked here, so nothing is written for a
// command line that would be refused later.
#include "arguments.hpp"

#include <algorithm>
#include <array>
#include <vector>

#include "due_date.hpp"
#include "lib/launch_options.hpp"
#include "storage/repeat_rule.hpp"
#include "storage/utf8.hpp"

namespace tickwell::cli {
namespace {

// The values serve both as indices into Given::values and as bit positions in
// CommandSpec::options. `count` is no option: it sizes the array and must stay last.
enum class Field : unsigned { title, project, note, due, priority, repeat, remind, all, json, count };

// One bit for each field, so a set of options fits in an unsigned: note is value 2, hence 1 << 2 =
// 4.
constexpr unsigned bit(Field field) { return 1u << static_cast<unsigned>(field); }

struct OptionSpec {
  std::string_view name;
  Field field;
  bool takes_value;
};

// One table for all commands. Which of these a command accepts is decided by its bits in
// kCommands.
constexpr std::array kOptions{
    OptionSpec{"--title", Field::title, true},       OptionSpec{"--project", Field::project, true},
    OptionSpec{"--note", Field::note, true},         OptionSpec{"--due", Field::due, true},
    OptionSpec{"--priority", Field::priority, true}, OptionSpec{"--repeat", Field::repeat, true},
    OptionSpec{"--remind", Field::remind, true},     OptionSpec{"--all", Field::all, false},
    OptionSpec{"--json", Field::json, false},
};

enum class Operand { none, title, id };

struct CommandSpec {
  std::string_view name;
  std::string_view action;  // the inbox action; empty for list, which writes nothing
  Operand operand;
  unsigned options;         // bits of the accepted fields
};

// The title is left out because add takes it as its operand; update adds the bit itself. So "add
// --title x" is refused as an unknown option.
constexpr unsigned kTaskFields = bit(Field::project) | bit(Field::note) | bit(Field::due) | bit(Field::priority) |
                                  bit(Field::repeat) | bit(Field::remind);

constexpr std::array kCommands{
    CommandSpec{"add", "create", Operand::title, kTaskFields},
    CommandSpec{"complete", "complete", Operand::id, 0},
    CommandSpec{"reopen", "reopen", Operand::id, 0},
    CommandSpec{"delete", "delete", Operand::id, 0},
    CommandSpec{"update", "update", Operand::id, kTaskFields | bit(Field::title)},
    CommandSpec{"list", "", Operand::none, bit(Field::all) | bit(Field::project) | bit(Field::json)},
};

// Written by hand, apart from the tables above: a new option or command has to be added here as
// well. capture is listed but has no entry in kCommands, since parse_arguments handles it.
constexpr std::string_view kUsage =
    "Usage: tickwell [COMMAND [ARGUMENTS]]\n"
    "\n"
    "Without a command, Tickwell starts (or brings its running window forward).\n"
    "\n"
    "Commands:\n"
    "  capture            bring Tickwell forward with a new task open (for a\n"
    "                     keyboard shortcut set in the desktop's settings)\n"
    "  add TITLE [--project NAME] [--note TEXT] [--due DATE] [--priority LEVEL]\n"
    "      [--repeat RULE] [--remind WHEN]\n"
    "                     add a task\n"
    "  complete ID        mark a task as done\n"
    "  reopen ID          mark a done task as open again\n"
    "  delete ID          delete a task\n"
    "  update ID [--title TEXT] [--project NAME] [--note TEXT] [--due DATE] [--priority LEVEL]\n"
    "      [--repeat RULE] [--remind WHEN]\n"
    "                     change a task; an empty --note, --due, --repeat or --remind\n"
    "                     clears it\n"
    "  list [--all] [--project NAME] [--json]\n"
    "                     print the open tasks (every task with --all), as a table\n"
    "                     or as one JSON object per line\n"
    "\n"
    "DATE is YYYY-MM-DD, 24.12. (day first), 12/24 (month first), today, tomorrow,\n"
    "a weekday (fri: the next one) or +3d / +2w. LEVEL is low, medium or high.\n"
    "RULE is daily, weekdays, weekly, monthly, yearly or every N days|weeks|months|years.\n"
    "WHEN is YYYY-MM-DDTHH:MM, a DATE and a time (\"tomorrow 08:30\") or a time alone\n"
    "(on the task's --due date, else today).\n"
    "NAME is a project's name or id. ID is a task's id, as list prints it.\n"
    "\n"
    "add, complete, reopen, delete and update leave a request in the inbox folder\n"
    "and print its file name; Tickwell applies it within seconds when it runs, or\n"
    "at its next start.\n"
    "\n"
    "Options:\n"
    "  --help             show this help\n"
    "  --version          show the version\n";

// For a command line of the wrong shape, where the usage text helps; value_error is for one whose
// message says enough by itself.
ArgumentError usage_error(std::string message) { return {.message = std::move(message), .show_usage = true}; }
ArgumentError value_error(std::string message) { return {.message = std::move(message), .show_usage = false}; }

std::string quoted(std::string_view text) { return "'" + std::string(text) + "'"; }

bool is_blank(std::string_view text) { return storage::trim_white_space(text).empty(); }

// An empty optional means "not given", while an empty string means "given, but empty". update
// relies on the difference: an empty --note clears the note, a missing one leaves it alone.
struct Given {
  std::array<std::optional<std::string>, static_cast<std::size_t>(Field::count)> values;
  std::optional<std::string>& operator[](Field field) { return values[static_cast<std::size_t>(field)]; }
};

// Turns the collected texts into a request or a list query and stops at the first bad value.
// `operand` must hold a value unless the command takes none; parse_command sees to that. The
// values in `given` are replaced by their normal forms and then moved out, so it is used up
// afterwards.
std::variant<Request, ListQuery, ArgumentError> check_values(const CommandSpec& command, Given& given,
                                                             std::optional<std::string> operand,
                                                             std::chrono::year_month_day today) {
  // Comes first, so that the checks below and the messages that quote a value work on valid text.
  for (const auto& value : given.values) {
    if (value && !storage::is_valid_utf8(*value)) return value_error("the arguments must be valid UTF-8 text");
  }
  if (operand && !storage::is_valid_utf8(*operand)) return value_error("the arguments must be valid UTF-8 text");

  // Stands before the return for list because its --project filter follows the same rule.
  if (given[Field::project] && is_blank(*given[Field::project])) {
    return value_error("the project name must not be empty");
  }
  if (command.operand == Operand::none) {
    return ListQuery{.all = given[Field::all].has_value(),
                     .project = given[Field::project],
                     .json = given[Field::json].has_value()};
  }

  Request request;
  request.action = std::string(command.action);
  if (command.operand == Operand::title) {
    // Put into the same slot as --title, so the blank check below covers add's operand and
    // update's option alike.
    given[Field::title] = std::move(operand);
  } else {
    if (is_blank(*operand)) return value_error("the task ID must not be empty");
    request.id = std::move(operand);
  }
  if (given[Field::title] && is_blank(*given[Field::title])) return value_error("the title must not be empty");
  if (auto& due = given[Field::due]) {
    // The result is kept apart until it is known to be good, because the message quotes what was
    // typed. The resolved date then replaces the typed text in the request.
    auto resolved = resolve_due_date(*due, today);
    if (!resolved) {
      return value_error("invalid due date " + quoted(*due) +
                         ": use YYYY-MM-DD, 24.12., 12/24, today, tomorrow, a weekday or +3d");
    }
    due = std::move(resolved);
  }
  if (auto& priority = given[Field::priority]) {
    // Any case is accepted but lower case is stored: "HIGH" becomes "high".
    std::string lowered = storage::ascii_lower(*priority);
    if (lowered != "low" && lowered != "medium" && lowered != "high") {
      return value_error("invalid priority " + quoted(*priority) + ": use low, medium or high");
    }
    priority = std::move(lowered);
  }
  if (auto& repeat = given[Field::repeat]) {
    auto rule = storage::read_repeat_rule(*repeat);
    if (!rule) {
      return value_error("invalid repeat rule " + quoted(*repeat) +
                         ": use daily, weekdays, weekly, monthly, yearly or every N days|weeks|months|years");
    }
    repeat = std::move(rule);
  }
  if (auto& remind = given[Field::remind]) {
    // Must come after the due date is resolved: a time alone falls on that date, so with "--due
    // +3d --remind 08:30" this call gets the resolved date, not "+3d".
    auto at = resolve_remind_time(*remind, given[Field::due], today);
    if (!at) {
      return value_error("invalid reminder time " + quoted(*remind) +
                         ": use YYYY-MM-DDTHH:MM, a DATE and a time such as 'tomorrow 08:30', or HH:MM");
    }
    remind = std::move(at);
  }
  request.project = std::move(given[Field::project]);
  request.title = std::move(given[Field::title]);
  request.note = std::move(given[Field::note]);
  request.due_date = std::move(given[Field::due]);
  request.priority = std::move(given[Field::priority]);
  request.repeat = std::move(given[Field::repeat]);
  request.remind_at = std::move(given[Field::remind]);
  // Tests whether a value was given, not whether it has text, so "update ID --note=" passes and
  // clears the note. The other actions need no such check: their operand is enough.
  if (request.action == "update" && !request.project && !request.title && !request.note && !request.due_date &&
      !request.priority && !request.repeat && !request.remind_at) {
    return value_error("update needs at least one of --title, --project, --note, --due, --priority, --repeat or "
                       "--remind");
  }
  return request;
}

// Sorts the arguments into options and operands in one pass, then checks the number of operands,
// then hands the values to check_values. Options and operands may come in any order.
Invocation parse_command(const CommandSpec& command, std::span<const std::string_view> arguments,
                         std::chrono::year_month_day today) {
  Given given;
  std::vector<std::string_view> operands;
  bool options_ended = false;
  for (std::size_t i = 0; i < arguments.size(); ++i) {
    const std::string_view argument = arguments[i];
    // A lone "-" and an empty argument count as operands, and the size test also keeps argument[0]
    // in range. After "--" everything is an operand, so "add -- -5 degrees" sees "-5" and
    // "degrees", while without it "-5" would be an unknown option.
    if (options_ended || argument.size() < 2 || argument[0] != '-') {
      operands.push_back(argument);
      continue;
    }
    if (argument == "--") {
      options_ended = true;
      continue;
    }
    // Help wins over whatever follows, but an error in an earlier argument has already been
    // returned.
    if (argument == "--help" || argument == "-h") return ShowHelp{};

    // "--due=today" and "--due today" mean the same.
    std::string_view name = argument;
    std::optional<std::string_view> inline_value;
    // Splits at the first "=", so "--note=a=b" gives the value "a=b" and "--due=" gives an empty
    // one. Short forms aren't split: "-x=1" is looked up whole and refused.
    if (const auto equals = argument.find('='); argument.starts_with("--") && equals != std::string_view::npos) {
      name = argument.substr(0, equals);
      inline_value = argument.substr(equals + 1);
    }
    // An option that exists but isn't accepted by this command counts as unknown too, as with
    // "complete 7 --due today".
    const auto option = std::ranges::find_if(kOptions, [&](const OptionSpec& entry) {
      return entry.name == name && (command.options & bit(entry.field)) != 0;
    });
    if (option == kOptions.end()) {
      return usage_error("unknown option " + quoted(name) + " for " + std::string(command.name));
    }
    auto& slot = given[option->field];
    // Works for flags and empty values as well, because a given option always leaves a string in
    // its slot, if only an empty one.
    if (slot) return value_error(quoted(name) + " is given twice");
    if (!option->takes_value) {
      if (inline_value) return usage_error(quoted(name) + " takes no value");
      slot = std::string();
    } else if (inline_value) {
      slot = std::string(*inline_value);
    } else if (i + 1 < arguments.size()) {
      // Takes the next argument whatever it looks like and skips it in the loop: "--note --json"
      // sets the note to "--json", and "--title --help" shows no help.
      slot = std::string(arguments[++i]);
    } else {
      return usage_error(quoted(name) + " needs a value");
    }
  }

  std::optional<std::string> operand;
  switch (command.operand) {
    case Operand::none:
      if (!operands.empty()) return usage_error("unexpected argument " + quoted(operands.front()));
      break;
    case Operand::title:
      if (operands.empty()) return usage_error(std::string(command.name) + " needs a TITLE");
      // An unquoted title arrives as several operands: "add Buy milk" has two. Refusing it avoids
      // a task called just "Buy".
      if (operands.size() > 1) {
        return usage_error(std::string(command.name) + " takes one TITLE; put a title of several words in quotes");
      }
      operand = std::string(operands.front());
      break;
    case Operand::id:
      if (operands.empty()) return usage_error(std::string(command.name) + " needs a task ID");
      if (operands.size() > 1) return usage_error("unexpected argument " + quoted(operands[1]));
      operand = std::string(operands.front());
      break;
  }
  // check_values returns a narrower variant than Invocation, so the alternative it holds is moved
  // out and wrapped again.
  return std::visit([](auto&& checked) -> Invocation { return std::move(checked); },
                    check_values(command, given, std::move(operand), today));
}

// What a launcher may put on the command line: a path ("/x", "./x", "~/x"), an
// address ("file:///x", "https://…") or an option. A bare word is none of these.
bool is_launcher_argument(std::string_view word) {
  if (word.starts_with('-') || word.find('/') != std::string_view::npos || word.starts_with('~')) return true;
  const auto colon = word.find(':');
  // Refusing a colon in first place also guarantees that the scheme isn't empty when its first
  // character is read below. "mailto:x" passes, while "12:30" fails because a scheme can't start
  // with a digit.
  if (colon == std::string_view::npos || colon == 0) return false;
  // A scheme: a letter, then letters, digits, "+", "-" or ".".
  const auto scheme = word.substr(0, colon);
  const auto letter = [](char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); };
  return letter(scheme.front()) && std::ranges::all_of(scheme, [&](char c) {
           return letter(c) || (c >= '0' && c <= '9') || c == '+' || c == '-' || c == '.';
         });
}

}  // namespace

// The first argument alone decides the mode. A command must therefore come first: in "--json list"
// the leading option counts as a launcher's, and the window starts.
Invocation parse_arguments(std::span<const std::string_view> arguments, std::chrono::year_month_day today,
                           bool (*is_app_option)(std::string_view)) {
  if (arguments.empty()) return StartApp{};
  const std::string_view first = arguments.front();
  if (first == "--help" || first == "-h") return ShowHelp{};
  if (first == "--version") return ShowVersion{};
  if (first == kCaptureCommand) {
    // The window's own options may follow; nothing else does.
    const auto rest = arguments.subspan(1);
    if (const auto other = std::ranges::find_if_not(rest, is_app_option); other != rest.end()) {
      return usage_error("unexpected argument " + quoted(*other));
    }
    return Capture{};
  }
  // The match is exact, including case: "Add" isn't found here and ends as an unknown command.
  const auto command = std::ranges::find(kCommands, first, &CommandSpec::name);
  if (command != kCommands.end()) return parse_command(*command, arguments.subspan(1), today);
  // A bare word is most likely a mistyped command, so "ad" gives an error instead of opening the
  // window.
  if (!is_launcher_argument(first) && !is_app_option(first)) return usage_error("unknown command " + quoted(first));
  // Launchers pass options and files we don't take; the window starts anyway.
  StartApp start;
  // Starts again from the first argument, which may itself be one to ignore. The window's own
  // options are left out of the list because they do take effect.
  for (const std::string_view argument : arguments) {
    if (!is_app_option(argument)) start.ignored.emplace_back(argument);
  }
  return start;
}

std::string_view usage_text() { return kUsage; }

}  // namespace tickwell::cli
