// Typed repeat rules, read against the table of cases that the page's tests
// read too, and the reminder time's one written form.
#include <fstream>
#include <string>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "storage/remind_time.hpp"
#include "storage/repeat_rule.hpp"

namespace tickwell::storage {
namespace {

TEST(RepeatRule, ReadsEveryCaseOfTheSharedTable) {
  std::ifstream file(TICKWELL_REPEAT_RULE_CASES);
  ASSERT_TRUE(file) << "cannot open " << TICKWELL_REPEAT_RULE_CASES;
  const auto table = nlohmann::json::parse(file);
  const auto& cases = table.at("cases");
  ASSERT_GT(cases.size(), 30u);
  for (const auto& c : cases) {
    const std::string text = c.at("text");
    SCOPED_TRACE(c.at("group").get<std::string>() + ": \"" + text + "\"");
    const auto read = read_repeat_rule(text);
    if (c.at("rule").is_null()) {
      EXPECT_FALSE(read.has_value()) << "read as " << read.value_or("");
    } else {
      EXPECT_EQ(read, std::optional<std::string>(c.at("rule").get<std::string>()));
    }
  }
}

// A stored rule reads as itself, so the inbox can hand either form on.
TEST(RepeatRule, EveryStoredRuleReadsAsItself) {
  for (const char* rule : {"daily", "weekdays", "weekly", "monthly", "yearly", "every 2 days", "every 365 weeks",
                           "every 12 months", "every 100 years"}) {
    EXPECT_EQ(read_repeat_rule(rule), std::optional<std::string>(rule));
  }
  EXPECT_FALSE(read_repeat_rule(std::string("weekly\0", 7)).has_value());
  EXPECT_FALSE(read_repeat_rule("w\xC3\xA9\x65kly").has_value());
}

TEST(RemindTime, AcceptsOnlyARealLocalDateAndTimeInItsOneForm) {
  const std::pair<const char*, bool> cases[] = {
      {"2026-12-16T09:00", true},
      {"2026-12-31T23:59", true},
      {"2024-02-29T00:00", true},   // leap day
      {"0001-01-01T00:00", true},
      {"2025-02-29T08:00", false},  // no leap day that year
      {"2026-04-31T08:00", false},
      {"2026-13-01T08:00", false},
      {"2026-00-10T08:00", false},
      {"0000-01-01T08:00", false},
      {"2026-12-16T24:00", false},
      {"2026-12-16T09:60", false},
      {"2026-12-16 09:00", false},
      {"2026-12-16t09:00", false},
      {"2026-12-16T9:00", false},
      {"2026-12-16T09:00:00", false},
      {"2026-12-16T09:00Z", false},
      {"2026-12-16", false},
      {"+026-12-16T09:00", false},
      {"2026-12-16T-9:00", false},
      {"", false},
  };
  for (const auto& [text, valid] : cases) {
    EXPECT_EQ(is_remind_time(text), valid) << text;
  }
}

}  // namespace
}  // namespace tickwell::storage
