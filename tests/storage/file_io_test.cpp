// Whole-file reading and atomic writing, and the UTF-8 helpers used on outside input.
#include <cerrno>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include "storage/file_io.hpp"
#include "storage/sample_workspace.hpp"
#include "storage/temp_dir.hpp"
#include "storage/utf8.hpp"

namespace tickwell::storage {
namespace {

namespace fs = std::filesystem;

using test::names_in;
using test::read_text;
using test::write_text;

// Tests the file helpers on real files in temporary directories, and the UTF-8 helpers on tables
// of byte strings. The file tests set up a folder, call read_file, write_file_atomic or
// rename_no_replace, and then look at contents, modes and the names left behind, because a
// leftover temporary file shows only in the listing. Failed reads and writes come back as a text
// in std::unexpected, while rename_no_replace gives an errno number. This small limit keeps the
// boundary tests cheap.
constexpr std::uint64_t kLimit = 1024;

TEST(ReadFile, ReturnsEveryByte) {
  test::TempDir dir;
  // The explicit length 5 covers a, NUL, b, 0xFF and the newline; built from the bare literal, the
  // string would end at the NUL.
  const std::string bytes("a\0b\xff\n", 5);
  write_text(dir.path / "f", bytes);
  EXPECT_EQ(read_file(dir.path / "f", kLimit), bytes);
}

TEST(ReadFile, FailsWithTheSystemText) {
  test::TempDir dir;
  EXPECT_EQ(read_file(dir.path / "missing", kLimit), std::unexpected(std::string("No such file or directory")));
  EXPECT_EQ(read_file(dir.path, kLimit), std::unexpected(std::string("Is a directory")));
}

TEST(ReadFile, StopsAtTheLimitAndNamesIt) {
  test::TempDir dir;
  write_text(dir.path / "exact", std::string(kLimit, 'x'));
  // The limit is inclusive: 1024 bytes pass here and 1025 fail below.
  EXPECT_EQ(read_file(dir.path / "exact", kLimit)->size(), kLimit);
  write_text(dir.path / "over", std::string(kLimit + 1, 'x'));
  EXPECT_EQ(read_file(dir.path / "over", kLimit),
            std::unexpected(std::string("the file is larger than 1 KiB")));
  // Sparse: the size alone refuses it, nothing is read.
  {
    std::ofstream(dir.path / "huge");
  }
  fs::resize_file(dir.path / "huge", kWorkspaceFileLimit + 1);
  EXPECT_EQ(read_file(dir.path / "huge", kWorkspaceFileLimit),
            std::unexpected(std::string("the file is larger than 256 MiB")));
  EXPECT_EQ(describe_size(kInboxRequestLimit), "1 MiB");
  // 1000 is less than one KiB, so it is told in bytes rather than rounded up to 1 KiB.
  EXPECT_EQ(describe_size(1000), "1000 bytes");
}

TEST(ReadFile, ReadsOnlyRegularFilesAfterLinks) {
  test::TempDir dir;
  // Endless or blocking sources: a device and a FIFO, directly and through links.
  ASSERT_EQ(::mkfifo((dir.path / "pipe").c_str(), 0600), 0);
  // The .json name must not help: what counts is the device behind the link, which would supply
  // zeros without end.
  fs::create_symlink("/dev/zero", dir.path / "zero.json");
  fs::create_symlink("pipe", dir.path / "pipe-link");
  write_text(dir.path / "real", "content");
  fs::create_symlink("real", dir.path / "real-link");
  for (const char* name : {"pipe", "zero.json", "pipe-link"}) {
    EXPECT_EQ(read_file(dir.path / name, kWorkspaceFileLimit),
              std::unexpected(std::string("not a regular file")))
        << name;
  }
  EXPECT_EQ(read_file(dir.path / "real-link", kLimit), "content");
}

TEST(FileIo, RefusesAPathWithANulInside) {
  test::TempDir dir;
  write_text(dir.path / "a", "kept");
  // A C string ends at the first NUL, so a system call handed this path would act on the file a,
  // which exists. The refusal has to come before that.
  const fs::path cut = (dir.path / "a").string() + std::string(1, '\0') + "b";
  EXPECT_EQ(read_file(cut, kLimit), std::unexpected(std::string("Invalid argument")));
  EXPECT_EQ(write_file_atomic(cut, "x"), std::unexpected(std::string("Invalid argument")));
  EXPECT_EQ(read_text(dir.path / "a"), "kept");
}

TEST(WriteFileAtomic, NeverPutsAFileInPlaceOfADeviceOrAFifo) {
  test::TempDir dir;
  ASSERT_EQ(::mkfifo((dir.path / "pipe").c_str(), 0600), 0);
  fs::create_symlink("/dev/null", dir.path / "null.json");
  EXPECT_EQ(write_file_atomic(dir.path / "pipe", "x"), std::unexpected(std::string("not a regular file")));
  // Following the link leads to /dev/null; a rename onto that would put a plain file where the
  // device was.
  EXPECT_EQ(write_file_atomic(dir.path / "null.json", "x"), std::unexpected(std::string("not a regular file")));
  EXPECT_TRUE(fs::is_fifo(dir.path / "pipe"));
  EXPECT_TRUE(fs::is_character_file("/dev/null"));
  EXPECT_EQ(names_in(dir.path), (std::vector<std::string>{"null.json", "pipe"}));
}

TEST(WriteFileAtomic, RemovesOnlyItsOwnStaleTemporaryFilesFirst) {
  test::TempDir dir;
  // Old means one second past kStaleTempFileAge, so the check runs close to the limit.
  const auto long_ago = fs::file_time_type::clock::now() - kStaleTempFileAge - std::chrono::seconds(1);
  const auto recently = fs::file_time_type::clock::now() - std::chrono::seconds(10);
  struct Case {
    std::string name;
    bool old;
    bool removed;
  };
  const Case cases[] = {
      {".tickwell-a1b2c3.tmp", true, true},
      {".tickwell-zz99zz.tmp", true, true},
      {".tickwell-d4e5f6.tmp", false, false},   // may be another write in progress
      {".tickwell-ABCDEF.tmp", true, false},    // not a name of ours
      {".tickwell-a1b2c3d.tmp", true, false},
      {"tickwell-a1b2c3.tmp", true, false},
      {".tickwell-a1b2c3.tmp.json", true, false},
      {"notes.txt", true, false},
  };
  for (const auto& c : cases) {
    write_text(dir.path / c.name, "partial");
    fs::last_write_time(dir.path / c.name, c.old ? long_ago : recently);
  }
  // A link and a folder of that form are not ours either.
  fs::create_symlink("notes.txt", dir.path / ".tickwell-l1nk00.tmp");
  fs::create_directory(dir.path / ".tickwell-d1r000.tmp");
  fs::last_write_time(dir.path / ".tickwell-d1r000.tmp", long_ago);

  // The clean-up is part of an ordinary write to the same folder; no separate call starts it.
  ASSERT_TRUE(write_file_atomic(dir.path / "tickwell-workspace.json", "{}"));
  for (const auto& c : cases) EXPECT_EQ(fs::exists(dir.path / c.name), !c.removed) << c.name;
  EXPECT_TRUE(fs::is_symlink(dir.path / ".tickwell-l1nk00.tmp"));
  EXPECT_TRUE(fs::is_directory(dir.path / ".tickwell-d1r000.tmp"));
  // The link above points at notes.txt, so its text also shows that nothing was changed or removed
  // through the link.
  EXPECT_EQ(read_text(dir.path / "notes.txt"), "partial");
}

TEST(RenameNoReplace, MovesOnlyOntoAFreeName) {
  test::TempDir dir;
  write_text(dir.path / "a", "a");
  write_text(dir.path / "b", "b");
  // The result is an errno value, with 0 for success. A name already in use gives EEXIST, and both
  // files stay as they were.
  EXPECT_EQ(rename_no_replace(dir.path / "a", dir.path / "b"), EEXIST);
  EXPECT_EQ(read_text(dir.path / "b"), "b");
  EXPECT_EQ(rename_no_replace(dir.path / "a", dir.path / "c"), 0);
  EXPECT_EQ(names_in(dir.path), (std::vector<std::string>{"b", "c"}));
  EXPECT_EQ(rename_no_replace(dir.path / "missing", dir.path / "d"), ENOENT);
}

TEST(WriteFileAtomic, CreatesAndReplacesWholeFiles) {
  test::TempDir dir;
  const fs::path file = dir.path / "out.json";
  ASSERT_TRUE(write_file_atomic(file, "first version, longer"));
  EXPECT_EQ(read_text(file), "first version, longer");
  // The second text is shorter than the first, so writing over the old file in place without
  // cutting it would leave a tail behind.
  ASSERT_TRUE(write_file_atomic(file, "second"));
  EXPECT_EQ(read_text(file), "second");
  EXPECT_EQ(names_in(dir.path), std::vector<std::string>{"out.json"});
}

TEST(WriteFileAtomic, KeepsThePermissionsOfAReplacedFile) {
  test::TempDir dir;
  const fs::path file = dir.path / "out.json";
  write_text(file, "old");
  // The mode is 0640. The new content arrives in a temporary file that is renamed over the old
  // one, so the old mode has to be carried over to it or it would be lost.
  fs::permissions(file, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
  ASSERT_TRUE(write_file_atomic(file, "new"));
  EXPECT_EQ(fs::status(file).permissions(),
            fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
}

TEST(WriteFileAtomic, WritesThroughASymbolicLink) {
  test::TempDir dir;
  write_text(dir.path / "real.json", "old");
  fs::create_symlink("real.json", dir.path / "link.json");
  // A rename onto the link's own name would replace the link and leave real.json old, so the link
  // has to be resolved first.
  ASSERT_TRUE(write_file_atomic(dir.path / "link.json", "new"));
  EXPECT_TRUE(fs::is_symlink(dir.path / "link.json"));
  EXPECT_EQ(read_text(dir.path / "real.json"), "new");
}

TEST(WriteFileAtomic, AFailedWriteLeavesNoTraceAndTheTargetIntact) {
  test::TempDir dir;
  // A directory in the target's place makes the final rename fail after the
  // temporary file was written.
  const fs::path target = dir.path / "taken.json";
  fs::create_directory(target);
  write_text(target / "inside", "kept");
  EXPECT_EQ(write_file_atomic(target, "data"), std::unexpected(std::string("Is a directory")));
  EXPECT_EQ(names_in(dir.path), std::vector<std::string>{"taken.json"});
  EXPECT_EQ(read_text(target / "inside"), "kept");

  // A missing folder fails before anything is created.
  EXPECT_EQ(write_file_atomic(dir.path / "nowhere" / "f.json", "data"),
            std::unexpected(std::string("No such file or directory")));
  EXPECT_FALSE(fs::exists(dir.path / "nowhere"));
}

TEST(Utf8, ValidatesWellFormedSequencesOnly) {
  struct Case {
    std::string bytes;
    bool valid;
  };
  // Decoding the bits alone would accept some of the invalid rows: C0 AF gives 0x2F and ED A0 80
  // gives 0xD800, so length and range must be checked too.
  const Case cases[] = {
      {"", true},
      {"plain ascii", true},
      {"caf\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x98\x80", true},  // é € 😀
      {"\xC3", false},                                     // cut short
      {"\xC0\xAF", false},                                 // overlong '/'
      {"\xE0\x80\xAF", false},                             // overlong, three bytes
      {"\xED\xA0\x80", false},                             // surrogate
      {"\xF4\x90\x80\x80", false},                         // above U+10FFFF
      {"\xFF", false},
      {"abc\x80", false},  // lone continuation byte
  };
  for (const auto& c : cases) EXPECT_EQ(is_valid_utf8(c.bytes), c.valid) << c.bytes;
}

TEST(Utf8, RepairReplacesOnlyTheBadBytes) {
  EXPECT_EQ(to_valid_utf8("ok.json"), "ok.json");
  // The literals are split because b is a hex digit and the escape before it would otherwise run
  // on into it. EF BF BD is U+FFFD, one for the one bad byte.
  EXPECT_EQ(to_valid_utf8("a\xFF" "b.json"), "a\xEF\xBF\xBD" "b.json");
  EXPECT_EQ(to_valid_utf8("\xC3\xA9"), "\xC3\xA9");
}

// Blank characters of two and three bytes must be removed whole, so the trimming has to work on
// characters, not bytes; inner blanks stay.
TEST(Utf8, TrimsUnicodeWhiteSpaceAtBothEnds) {
  struct Case {
    std::string text;
    std::string trimmed;
  };
  const Case cases[] = {
      {"", ""},
      {" \t\r\n", ""},
      {"  a b  ", "a b"},
      {"\xC2\xA0x\xE3\x80\x80", "x"},          // no-break space, ideographic space
      {"\xE2\x80\xA8y\xE2\x80\x89", "y"},      // line separator, thin space
      {"\xE2\x80\x8Bz", "\xE2\x80\x8Bz"},      // zero-width space is not white space
      {"\xC3\xA9 ", "\xC3\xA9"},
  };
  for (const auto& c : cases) EXPECT_EQ(trim_white_space(c.text), c.trimmed) << c.text;
}

}  // namespace
}  // namespace tickwell::storage
