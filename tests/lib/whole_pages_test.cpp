// The whole pages inside a range of bytes, as the window module's built-in
// copy hands its memory back.
#include <cstdint>
#include <optional>

#include <gtest/gtest.h>

#include "lib/whole_pages.hpp"

namespace tickwell {
namespace {

struct Case {
  const char* what;
  std::uintptr_t begin;
  // Exclusive: 0x20000 to 0x21000 holds exactly one page of 0x1000.
  std::uintptr_t end;
  std::size_t page;
  // Start and length, not start and end; nullopt where no whole page fits or the page size is zero
  // or no power of two.
  std::optional<PageSpan> expected;
};

TEST(WholePages, OnlyPagesEntirelyInsideTheRange) {
  // The start rounds up and the end down: 0x10040 to 0x13f00 becomes 0x11000 to 0x13000, so 0x2000
  // bytes. In the last row, rounding the start up would wrap past UINTPTR_MAX to 0, which must not
  // pass for a page below the end.
  const Case cases[] = {
      {"aligned at both ends", 0x10000, 0x14000, 0x1000, PageSpan{0x10000, 0x4000}},
      {"ragged at both ends", 0x10040, 0x13f00, 0x1000, PageSpan{0x11000, 0x2000}},
      {"start ragged, end aligned", 0x10001, 0x13000, 0x1000, PageSpan{0x11000, 0x2000}},
      {"one page exactly", 0x20000, 0x21000, 0x1000, PageSpan{0x20000, 0x1000}},
      {"less than a page", 0x20010, 0x20ff0, 0x1000, std::nullopt},
      {"across a boundary, no whole page", 0x20800, 0x21800, 0x1000, std::nullopt},
      {"empty", 0x30000, 0x30000, 0x1000, std::nullopt},
      {"reversed", 0x31000, 0x30000, 0x1000, std::nullopt},
      {"larger pages", 0x10040, 0x50000, 0x10000, PageSpan{0x20000, 0x30000}},
      {"a page size that is no power of two", 0x10000, 0x20000, 3000, std::nullopt},
      {"no page size", 0x10000, 0x20000, 0, std::nullopt},
      {"at the top of the address space", UINTPTR_MAX - 0x10, UINTPTR_MAX, 0x1000, std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(whole_pages_within(c.begin, c.end, c.page), c.expected) << c.what;
}

}  // namespace
}  // namespace tickwell
