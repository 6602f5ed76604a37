/*
 * Turns a command line into either an exit status or a WindowLaunch that the caller carries out.
 * run_command_line gathers the real streams, clocks and data directory into an Environment;
 * run_cli parses the words against it and visits the resulting variant. Requests go on to
 * write_request and listings to list_tasks, while help, version and argument errors are answered
 * in the visitor itself. Results go to `out` and error lines to `err`, so a script can read the
 * one without the other.
 */
#include "cli.hpp"

#include <iostream>
#include <optional>
#include <string>
#include <vector>

#include "arguments.hpp"
#include "config/app_config.hpp"
#include "due_date.hpp"
#include "request_file.hpp"
#include "storage/context.hpp"
#include "storage/database.hpp"
#include "storage/file_io.hpp"
#include "storage/inbox_checks.hpp"
#include "task_list.hpp"

namespace tickwell::cli {
namespace {

// Merges the lambdas below into one callable for std::visit. There is no catch-all, so a new
// Invocation alternative without its own lambda stops the build.
template <class... Ts>
struct Overloaded : Ts... {
  using Ts::operator()...;
};

// The inbox's own check of a request file, run on the bytes about to be
// written: a request the app could never take is refused here instead.
std::optional<std::string> inbox_refusal(std::string_view content, std::chrono::year_month_day today) {
  // The size is that of the finished JSON with its escapes and newline; exactly the limit still
  // passes.
  if (content.size() > storage::kInboxRequestLimit) {
    return "the request would take " + std::to_string(content.size()) + " bytes, more than the " +
           storage::describe_size(storage::kInboxRequestLimit) + " the inbox reads";
  }
  auto checked = storage::read_request_text(content, today);
  if (!checked) return "the inbox would refuse this request: " + checked.error().reason;
  return std::nullopt;
}

// The check comes before the data directory is looked at, so a refused request creates nothing and
// gives kBadArguments even when that directory is unknown.
int write_request(const Request& request, const Environment& environment) {
  const std::string content = request_json(request);
  if (const auto refusal = inbox_refusal(content, environment.today)) {
    environment.err << "tickwell: " << *refusal << '\n';
    return kBadArguments;
  }
  // The directory's error is reported only here and in list_tasks, so help, version and window
  // launches work without one.
  if (!environment.data_dir) {
    environment.err << "tickwell: " << environment.data_dir.error() << '\n';
    return kFailed;
  }
  auto name = write_request_file(*environment.data_dir / "inbox", content, environment.now_nanoseconds);
  if (!name) {
    environment.err << "tickwell: " << name.error() << '\n';
    return kFailed;
  }
  environment.out << *name << '\n';
  return 0;
}

int list_tasks(const ListQuery& query, const Environment& environment) {
  if (!environment.data_dir) {
    environment.err << "tickwell: " << environment.data_dir.error() << '\n';
    return kFailed;
  }
  // A project name that matches nothing also arrives as an error here, so it ends in kFailed and
  // not in kBadArguments.
  auto tasks = read_tasks(*environment.data_dir / storage::kDatabaseFileName, query);
  if (!tasks) {
    environment.err << "tickwell: " << tasks.error() << '\n';
    return kFailed;
  }
  environment.out << (query.json ? format_json_lines(*tasks) : format_table(*tasks, query.all));
  return 0;
}

}  // namespace

Outcome run_cli(std::span<const std::string_view> arguments, const Environment& environment) {
  const Invocation invocation = parse_arguments(arguments, environment.today, environment.is_app_option);
  return std::visit(
      Overloaded{
          [](const StartApp& start) -> Outcome { return WindowLaunch{.capture = false, .ignored = start.ignored}; },
          [](const Capture&) -> Outcome { return WindowLaunch{.capture = true, .ignored = {}}; },
          [&](const ShowHelp&) -> Outcome {
            environment.out << usage_text();
            return 0;
          },
          [&](const ShowVersion&) -> Outcome {
            environment.out << config::kIdentity.product_name << ' ' << config::kIdentity.version << '\n';
            return 0;
          },
          [&](const ArgumentError& error) -> Outcome {
            environment.err << "tickwell: " << error.message << '\n';
            if (error.show_usage) environment.err << '\n' << usage_text();
            return kBadArguments;
          },
          [&](const Request& request) -> Outcome { return write_request(request, environment); },
          [&](const ListQuery& query) -> Outcome { return list_tasks(query, environment); },
      },
      invocation);
}

Outcome run_command_line(int argc, char** argv, bool (*is_app_option)(std::string_view)) {
  std::vector<std::string_view> arguments;
  // Skips the program's name. A null entry becomes an empty argument, because a string_view can't
  // be built from a null pointer.
  for (int i = 1; i < argc; ++i) arguments.emplace_back(argv[i] ? argv[i] : "");
  const auto now = std::chrono::system_clock::now().time_since_epoch();
  const Environment environment{
      .out = std::cout,
      .err = std::cerr,
      .data_dir = storage::platform_data_dir(),
      .today = local_today(),
      .now_nanoseconds = std::chrono::duration_cast<std::chrono::nanoseconds>(now).count(),
      .is_app_option = is_app_option,
  };
  auto outcome = run_cli(arguments, environment);
  // Buffered output may fail only when flushed, so the flush must come before the stream is
  // tested. A status that already tells of a failure is kept.
  if (auto* status = std::get_if<int>(&outcome)) {
    std::cout.flush();
    if (!std::cout && *status == 0) *status = kFailed;  // a full disk or closed pipe is not success
  }
  return outcome;
}

// Each argument is put in single quotes after a space, so `a` and `b` end the line as 'a' 'b'. The
// caller adds the newline.
std::string ignored_arguments_line(const std::vector<std::string>& ignored) {
  std::string line = "tickwell: ignoring what it does not take:";
  for (const auto& argument : ignored) line += " '" + argument + "'";
  return line;
}

}  // namespace tickwell::cli
