// Copies a legacy installation into a data directory that has no database yet.
#include "legacy_carry_over.hpp"

#include <string>
#include <system_error>

#include "database.hpp"
#include "file_io.hpp"

namespace tickwell::storage {
namespace {

namespace fs = std::filesystem;

// A copy takes its source's permissions; in the data directory it is private.
void make_private(const fs::path& file, std::error_code& ec) {
  fs::permissions(file, fs::perms::owner_read | fs::perms::owner_write, fs::perm_options::replace, ec);
}

void copy_quietly(const fs::path& from, const fs::path& to) {
  std::error_code ec;
  if (fs::copy_file(from, to, fs::copy_options::overwrite_existing, ec)) make_private(to, ec);
}

// A copy cut short would leave a truncated file under the database's name,
// which later opens would take for the database, fail on and never replace.
// Copying beside it and renaming puts only a whole file in place.
void copy_database(const fs::path& from, const fs::path& to) {
  fs::path partial = to;
  partial += ".carry-over";
  std::error_code ec;
  if (fs::copy_file(from, partial, fs::copy_options::overwrite_existing, ec)) {
    std::error_code ignored;  // a copy that stays readable by others is still a copy
    make_private(partial, ignored);
    fs::rename(partial, to, ec);
  }
  if (ec) fs::remove(partial, ec);
}

void copy_backups(const fs::path& legacy_backups, const fs::path& backups) {
  std::error_code ec;
  if (!fs::is_directory(legacy_backups, ec)) return;
  if (!ensure_private_directory(backups)) return;
  fs::directory_iterator it(legacy_backups, ec);
  for (; !ec && it != fs::directory_iterator(); it.increment(ec)) {
    std::error_code entry_ec;
    // is_regular_file follows symbolic links, so a link counts by its target.
    if (it->is_regular_file(entry_ec)) copy_quietly(it->path(), backups / it->path().filename());
  }
}

}  // namespace

void carry_over_legacy(const fs::path& data_dir) noexcept {
  try {
    // "a/b/" names the same directory as "a/b"; its parent is "a".
    const fs::path dir = data_dir.has_filename() ? data_dir : data_dir.parent_path();
    if (!dir.has_parent_path()) return;
    const std::string db_name(kDatabaseFileName);
    std::error_code ec;
    if (fs::exists(dir / db_name, ec) || ec) return;
    const fs::path legacy = dir.parent_path() / kLegacyDirectoryName;
    if (!fs::exists(legacy / db_name, ec)) return;

    copy_database(legacy / db_name, dir / db_name);
    for (const char* suffix : {"-wal", "-shm"}) {
      const fs::path from = legacy / (db_name + suffix);
      if (fs::exists(from, ec)) copy_quietly(from, dir / (db_name + suffix));
    }
    copy_backups(legacy / "backups", dir / "backups");
  } catch (...) {
    // Path arithmetic can only throw on allocation failure; the carry-over stays silent.
  }
}

}  // namespace tickwell::storage
