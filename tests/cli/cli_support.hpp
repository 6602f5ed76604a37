// Runs the command line in-process against a throwaway data directory.
#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "cli/cli.hpp"
#include "storage/temp_dir.hpp"

namespace tickwell::test {

// The one option the tests treat as the app's own; run_cli receives this function as its test for
// such options.
inline bool automation_only(std::string_view argument) { return argument == "--automation"; }

// Status and launch are never both set, because they come from different alternatives of one
// variant.
struct CliRun {
  std::optional<int> status;          // none: the window's part, in `launch`
  std::optional<cli::WindowLaunch> launch;
  std::string out;
  std::string err;
};

// The two clock values name the same day and must change together: the tests spell out due dates
// and request file names that follow from them.
struct CliSandbox {
  TestContext storage;
  std::chrono::year_month_day today{std::chrono::year(2026), std::chrono::December, std::chrono::day(15)};
  // 2026-12-15 12:00:00.000000001 UTC
  std::int64_t now_nanoseconds = 1'797'336'000'000'000'001;

  std::filesystem::path inbox() const { return storage.data_dir() / "inbox"; }

  CliRun run(std::vector<std::string_view> arguments) const {
    // Each run gets fresh streams, so out and err hold the text of that command alone.
    std::ostringstream out, err;
    const cli::Environment environment{
        .out = out,
        .err = err,
        .data_dir = storage.data_dir(),
        .today = today,
        .now_nanoseconds = now_nanoseconds,
        .is_app_option = automation_only,
    };
    const auto outcome = cli::run_cli(arguments, environment);
    CliRun run;
    run.out = out.str();
    run.err = err.str();
    if (const auto* status = std::get_if<int>(&outcome)) run.status = *status;
    if (const auto* launch = std::get_if<cli::WindowLaunch>(&outcome)) run.launch = *launch;
    return run;
  }
};

}  // namespace tickwell::test
