// Permissions of what Tickwell writes: its own folders and files are private
// to the user; folders and files the user chose keep theirs.
#include <filesystem>
#include <string>

#include <gtest/gtest.h>
#include <sys/stat.h>

#include "storage/backups.hpp"
#include "storage/database.hpp"
#include "storage/metadata.hpp"
#include "storage/sample_workspace.hpp"
#include "storage/sync_folder.hpp"
#include "storage/temp_dir.hpp"
#include "storage/workspace.hpp"

namespace tickwell::storage {
namespace {

namespace fs = std::filesystem;
using test::small_workspace;
using test::write_text;

// Sets up folders and files with known modes, runs the storage calls on them and compares the
// modes found on disk with a list. mode_of reads a mode, with 0 for a path that stat can't reach,
// so a missing file fails the comparison just as a wrong mode does. expect_modes goes through the
// list and names the entry that differs. UsualUmask must be in place before the calls under test,
// since the modes of new files can depend on it.
unsigned mode_of(const fs::path& path) {
  struct stat info {};
  if (::stat(path.c_str(), &info) != 0) return 0;
  // The mask drops the file type bits and keeps the permission bits with setuid, setgid and
  // sticky.
  return info.st_mode & 07777;
}

// The usual desktop umask, so that "what the umask leaves" is a known mode.
struct UsualUmask {
  // umask sets the new value and returns the former one, so this initialiser does both. The
  // destructor puts it back, since the mask belongs to the whole process and would reach other
  // tests.
  mode_t saved = ::umask(022);
  ~UsualUmask() { ::umask(saved); }
};

struct ModeCase {
  const char* what;
  fs::path path;
  unsigned mode;
};

void expect_modes(std::initializer_list<ModeCase> cases) {
  for (const auto& c : cases) {
    EXPECT_EQ(mode_of(c.path), c.mode) << c.what << " (" << c.path << ")";
  }
}

TEST(FileModes, TickwellsOwnFilesArePrivateAndTheUsersKeepTheirs) {
  // Declared first, so it is in force before the context makes any file and is undone after the
  // context is gone.
  UsualUmask umask;
  test::TestContext t;
  const fs::path data = t.data_dir();
  const fs::path sync = t.dir.path / "Sync";
  const fs::path exports = t.dir.path / "Exports";
  for (const auto& folder : {sync, exports}) {
    fs::create_directory(folder);
    fs::permissions(folder, fs::perms(0755), fs::perm_options::replace);
  }
  const fs::path existing_export = exports / "kept.json";
  write_text(existing_export, "{}");
  fs::permissions(existing_export, fs::perms(0644), fs::perm_options::replace);

  ASSERT_TRUE(load_data(t.context, small_workspace()));
  ASSERT_TRUE(set_sync_folder(t.context, sync.string()));
  ASSERT_TRUE(save_data(t.context, small_workspace()));  // the first automatic backup
  ASSERT_TRUE(export_backup(t.context, exports / "new.json"));
  ASSERT_TRUE(export_backup(t.context, existing_export));
  ASSERT_TRUE(import_backup(t.context, exports / "new.json"));  // a safety backup

  // The number in the backup names is the test clock's time, which does not move until the advance
  // below. The two side files of the database must still exist at this point, or their mode would
  // read as 0.
  expect_modes({
      {"the data folder", data, 0700},
      {"the database", data / "tickwell.sqlite3", 0600},
      {"its log", data / "tickwell.sqlite3-wal", 0600},
      {"its shared memory", data / "tickwell.sqlite3-shm", 0600},
      {"the backups folder", data / "backups", 0700},
      {"an automatic backup", data / "backups" / "tickwell-backup-1700000000.json", 0600},
      {"a safety backup", data / "backups" / "tickwell-safety-1700000000.json", 0600},
      {"a new export", exports / "new.json", 0600},
      {"an export over a file that was there", existing_export, 0644},
      {"the folder of the exports", exports, 0755},
      {"a new snapshot, read by the sync service", sync / "tickwell-workspace.json", 0644},
      {"the sync folder", sync, 0755},
  });

  // A snapshot the user made narrower keeps its mode when it is rewritten.
  fs::permissions(sync / "tickwell-workspace.json", fs::perms(0640), fs::perm_options::replace);
  AppData changed = small_workspace();
  // One task fewer gives the save different content to write into the snapshot.
  changed.tasks.pop_back();
  t.advance(60);
  ASSERT_TRUE(save_data(t.context, changed));
  expect_modes({{"a snapshot that was there", sync / "tickwell-workspace.json", 0640}});
}

TEST(FileModes, AnOpenDataFolderOfAnEarlierVersionIsTightened) {
  UsualUmask umask;
  test::TestContext t;
  fs::create_directories(t.data_dir() / "backups");
  for (const auto& folder : {t.data_dir(), t.data_dir() / "backups"}) {
    fs::permissions(folder, fs::perms(0755), fs::perm_options::replace);
  }
  ASSERT_TRUE(load_data(t.context, small_workspace()));
  expect_modes({{"the data folder", t.data_dir(), 0700}});
  ASSERT_TRUE(backups_dir(t.context));
  expect_modes({{"the backups folder", t.data_dir() / "backups", 0700}});
}

TEST(FileModes, CopiesCarriedOverFromTheFormerFolderArePrivate) {
  UsualUmask umask;
  test::TestContext t;
  const fs::path legacy = t.dir.path / "com.qwelt.tickwell";
  {
    const Context former{.data_dir = legacy};
    ASSERT_TRUE(save_data(former, small_workspace()));
  }
  write_text(legacy / "backups" / "tickwell-backup-1700000000.json", "{}");
  for (const auto& file : {legacy / "tickwell.sqlite3", legacy / "backups" / "tickwell-backup-1700000000.json"}) {
    fs::permissions(file, fs::perms(0644), fs::perm_options::replace);
  }
  // No workspace is passed in, so getting the small one back shows that it was read from the
  // former folder's database.
  EXPECT_EQ(load_data(t.context, std::nullopt), small_workspace());
  // The former database keeps its open mode: it is copied, not moved, and only the copies are
  // private.
  expect_modes({
      {"the copied database", t.data_dir() / "tickwell.sqlite3", 0600},
      {"a copied backup", t.data_dir() / "backups" / "tickwell-backup-1700000000.json", 0600},
      {"the former database", legacy / "tickwell.sqlite3", 0644},
  });
}

}  // namespace
}  // namespace tickwell::storage
