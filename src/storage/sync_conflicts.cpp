/*
 * Finds conflict copies of the snapshot purely by file name, without opening them. The name must
 * have the snapshot's stem and extension, and what stands between them is tested against two forms
 * of mark. The folder listing applies that test to each direct entry and keeps regular files only.
 */
#include "sync_conflicts.hpp"

#include <algorithm>
#include <cctype>
#include <system_error>

namespace tickwell::storage {
namespace {

constexpr std::string_view kStem = "tickwell-workspace";
constexpr std::string_view kExtension = ".json";

bool all_digits(std::string_view text) {
  return !text.empty() && std::ranges::all_of(text, [](unsigned char c) { return std::isdigit(c) != 0; });
}

// ".sync-conflict-20241216-023000-ABCDEF7"
bool is_syncthing_mark(std::string_view mark) {
  constexpr std::string_view lead = ".sync-conflict-";
  if (!mark.starts_with(lead)) return false;
  mark.remove_prefix(lead.size());
  // The size test comes first and keeps the fixed positions in range: 8 digits, a dash, 6 digits
  // and a dash make 16 characters, and at least one more must follow.
  if (mark.size() < 17 || !all_digits(mark.substr(0, 8)) || mark[8] != '-' ||
      !all_digits(mark.substr(9, 6)) || mark[15] != '-') {
    return false;
  }
  return mark.size() > 16;  // a device id follows
}

// " (…conflict…)", in any letter case.
bool is_bracketed_mark(std::string_view mark) {
  if (!mark.starts_with(" (") || !mark.ends_with(')')) return false;
  // Drops the leading " (" and the closing bracket, three characters in all; a mark that passed
  // the test above has at least those three.
  std::string lower(mark.substr(2, mark.size() - 3));
  std::ranges::transform(lower, lower.begin(), [](unsigned char c) { return std::tolower(c); });
  return lower.find("conflict") != std::string::npos;
}

}  // namespace

bool is_conflict_file_name(std::string_view name) {
  if (!name.starts_with(kStem) || !name.ends_with(kExtension)) return false;
  // Rules out the snapshot itself, "tickwell-workspace.json", which has nothing between stem and
  // extension.
  if (name.size() <= kStem.size() + kExtension.size()) return false;
  const std::string_view mark = name.substr(kStem.size(), name.size() - kStem.size() - kExtension.size());
  if (mark.find('/') != std::string_view::npos) return false;
  return is_syncthing_mark(mark) || is_bracketed_mark(mark);
}

std::vector<std::filesystem::path> list_conflict_files(const std::filesystem::path& folder) {
  std::vector<std::filesystem::path> found;
  std::error_code ec;
  std::filesystem::directory_iterator it(folder, ec);
  if (ec) return found;
  for (const auto& entry : it) {
    const std::string name = entry.path().filename().string();
    // An entry whose type can't be read counts as not regular and is skipped, without ending the
    // listing.
    std::error_code type_ec;
    if (is_conflict_file_name(name) && entry.is_regular_file(type_ec)) found.push_back(entry.path());
  }
  // Directory iteration has no set order; sorting makes the result repeatable.
  std::ranges::sort(found);
  return found;
}

}  // namespace tickwell::storage
