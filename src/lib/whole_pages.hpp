// The memory pages lying wholly inside a range of bytes: those that can be
// handed back to the system without touching a byte outside the range.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>

namespace tickwell {

struct PageSpan {
  std::uintptr_t begin = 0;
  std::size_t length = 0;

  bool operator==(const PageSpan&) const = default;
};

// The whole pages (of `page_size` bytes, a power of two) in [begin, end);
// none when the range covers no whole page.
std::optional<PageSpan> whole_pages_within(std::uintptr_t begin, std::uintptr_t end, std::size_t page_size);

}  // namespace tickwell
