#include "whole_pages.hpp"

namespace tickwell {

std::optional<PageSpan> whole_pages_within(std::uintptr_t begin, std::uintptr_t end, std::size_t page_size) {
  if (page_size == 0 || (page_size & (page_size - 1)) != 0 || end <= begin) return std::nullopt;
  const std::uintptr_t mask = page_size - 1;
  // Rounding the start up must not wrap past the top of the address space.
  if (begin > UINTPTR_MAX - mask) return std::nullopt;
  const std::uintptr_t first = (begin + mask) & ~mask;
  const std::uintptr_t last = end & ~mask;
  if (last <= first) return std::nullopt;
  return PageSpan{first, static_cast<std::size_t>(last - first)};
}

}  // namespace tickwell
