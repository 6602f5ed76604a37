/*
 * Checks the two things a storage context takes from its surroundings: the data directory, worked
 * out from environment variables, and the time in whole seconds. The directory test walks a table
 * of variable pairs and sets each through a guard that restores the old values at the end of the
 * loop pass, so no case sees the settings of the one before. The time test uses a clock that reads
 * a local variable.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>

#include "storage/context.hpp"

namespace tickwell::storage {
namespace {

// Sets or clears an environment variable for one test and restores it after.
struct EnvOverride {
  std::string name;
  std::optional<std::string> saved;

  EnvOverride(const char* variable, const char* value) : name(variable) {
    // The old value is copied into a string before the change, because setenv may invalidate the
    // pointer that getenv returned.
    if (const char* old = std::getenv(variable)) saved = old;
    if (value) {
      setenv(variable, value, 1);
    } else {
      unsetenv(variable);
    }
  }
  ~EnvOverride() {
    if (saved) {
      setenv(name.c_str(), saved->c_str(), 1);
    } else {
      unsetenv(name.c_str());
    }
  }
};

TEST(PlatformDataDir, FollowsTheXdgRules) {
  struct Case {
    const char* xdg;
    const char* home;
    std::optional<std::string> expected;  // none: an error
  };
  const Case cases[] = {
      {"/data/xdg", "/home/me", "/data/xdg/com.brindleway.tickwell"},
      {nullptr, "/home/me", "/home/me/.local/share/com.brindleway.tickwell"},
      {"", "/home/me", "/home/me/.local/share/com.brindleway.tickwell"},
      {"relative/xdg", "/home/me", "/home/me/.local/share/com.brindleway.tickwell"},
      {"relative/xdg", "relative-home", std::nullopt},
      {nullptr, nullptr, std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.xdg ? c.xdg : "<unset>") + " / " + (c.home ? c.home : "<unset>"));
    EnvOverride xdg("XDG_DATA_HOME", c.xdg);
    EnvOverride home("HOME", c.home);
    auto dir = platform_data_dir();
    if (c.expected) {
      ASSERT_TRUE(dir.has_value()) << dir.error();
      EXPECT_EQ(dir->string(), *c.expected);
    } else {
      ASSERT_FALSE(dir.has_value());
      EXPECT_TRUE(dir.error().starts_with("Could not find the application data directory: "));
    }
  }
}

TEST(NowEpoch, WholeSecondsAndZeroBeforeTheEpoch) {
  std::int64_t now = 1'700'000'123;
  Context context{.data_dir = std::filesystem::path("/unused"), .clock = [&] { return now; }};
  EXPECT_EQ(now_epoch(context), 1'700'000'123u);
  // A time before 1970 is clamped: -5 gives 0, the same as the epoch itself.
  now = -5;
  EXPECT_EQ(now_epoch(context), 0u);
  now = 0;
  EXPECT_EQ(now_epoch(context), 0u);

  const auto before = system_clock_seconds();
  EXPECT_GT(before, 1'600'000'000);  // the system clock itself is in seconds, not milliseconds
  EXPECT_LT(before, 100'000'000'000);
}

}  // namespace
}  // namespace tickwell::storage
