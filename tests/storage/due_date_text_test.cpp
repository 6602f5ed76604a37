// Typed due dates: the table of cases that the page's tests read too.
#include <chrono>
#include <fstream>
#include <string>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "storage/due_date_text.hpp"

namespace tickwell::storage {
namespace {

// Checks read_due_text against the shared JSON table row by row, with day_of turning each row's
// date text into the calendar day that stands for today.
std::chrono::year_month_day day_of(const std::string& text) {
  return std::chrono::year_month_day{std::chrono::year(std::stoi(text.substr(0, 4))),
                                     std::chrono::month(static_cast<unsigned>(std::stoi(text.substr(5, 2)))),
                                     std::chrono::day(static_cast<unsigned>(std::stoi(text.substr(8, 2))))};
}

TEST(DueDateText, ReadsEveryCaseOfTheSharedTable) {
  std::ifstream file(TICKWELL_DUE_DATE_CASES);
  ASSERT_TRUE(file) << "cannot open " << TICKWELL_DUE_DATE_CASES;
  const auto table = nlohmann::json::parse(file);
  const auto& cases = table.at("cases");
  // An empty or cut-down table would let the loop below pass without checking much, so more than
  // 50 cases are required first.
  ASSERT_GT(cases.size(), 50u);
  for (const auto& c : cases) {
    const std::string text = c.at("text");
    const std::string today = c.at("today");
    SCOPED_TRACE(c.at("group").get<std::string>() + ": \"" + text + "\" on " + today);
    const auto read = read_due_text(text, day_of(today));
    // A null due means the text must be refused; otherwise the result must equal the due text
    // exactly.
    if (c.at("due").is_null()) {
      EXPECT_FALSE(read.has_value()) << "read as " << read.value_or("");
    } else {
      EXPECT_EQ(read, std::optional<std::string>(c.at("due").get<std::string>()));
    }
  }
}

TEST(DueDateText, RefusesBytesThatAreNotText) {
  EXPECT_FALSE(read_due_text("2026-12-2\xff", day_of("2026-12-15")).has_value());
  // The length 6 keeps the NUL after the five letters, so the reader gets more than the bare word.
  EXPECT_FALSE(read_due_text(std::string("today\0", 6), day_of("2026-12-15")).has_value());
}

}  // namespace
}  // namespace tickwell::storage
