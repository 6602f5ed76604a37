// Installing an update over a copy of the program: only a verified, newer
// artifact signed for the offered version replaces the file.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include "minisign_keys.hpp"
#include "updater/install.hpp"

namespace tickwell::updater {
namespace {

using namespace testing;

// Tries updates on a program file in a temporary folder and checks what is on disk afterwards.
// SetUp writes the program, a different artifact and two minisign key pairs. A test signs the
// artifact, then calls install, which hands install_update the request with 0.9.0 as the running
// version. After a refusal, expect_unchanged compares the program's content, mode and folder with
// what SetUp left. GoogleTest builds a new fixture for each test, so files and keys don't carry
// over between tests.
class InstallTest : public ::testing::Test {
 protected:
  void SetUp() override {
    pair = make_key_pair(folder.path, "release");
    other = make_key_pair(folder.path, "other");
    // value() throws if the key text doesn't parse, so a bad key file ends the test here instead
    // of leaving an empty key for later checks.
    key = parse_public_key(pair.public_text()).value();
    // The program gets a subfolder of its own. Keys, artifact and signature files lie one level
    // up, so a count of the entries beside the program is exactly 1 unless an install leaves
    // something there.
    program = folder.path / "app" / "tickwell";
    fs::create_directories(program.parent_path());
    old_content = sample_bytes(4096, 1);
    write_bytes(program, old_content);
    ::chmod(program.c_str(), 0750);
    // Another size and seed than the old content, so a comparison can tell which of the two files
    // is in place.
    artifact = sample_bytes(200'000, 2);
    artifact_file = folder.path / "tickwell-next";
    write_bytes(artifact_file, artifact);
  }

  // A non-null bytes replaces the artifact for this call while the signature stays as given, which
  // lets a case pair a good signature with altered content.
  std::expected<void, std::string> install(const std::string& signature, std::string_view offered = "1.0.0",
                                           const std::vector<std::uint8_t>* bytes = nullptr) {
    return install_update(key, {.executable = program,
                                .artifact = bytes != nullptr ? *bytes : artifact,
                                .signature = signature,
                                .offered_version = offered,
                                .running_version = "0.9.0"});
  }

  void expect_unchanged() {
    EXPECT_EQ(read_text(program), std::string(old_content.begin(), old_content.end()));
    struct stat info{};
    ASSERT_EQ(::stat(program.c_str(), &info), 0);
    // The mask keeps the permission, setuid, setgid and sticky bits and drops the file type that
    // st_mode also carries.
    EXPECT_EQ(info.st_mode & 07777, 0750u);
    // No temporary file stays behind.
    std::size_t files = 0;
    for ([[maybe_unused]] const auto& entry : fs::directory_iterator(program.parent_path())) ++files;
    EXPECT_EQ(files, 1u);
  }

  TempFolder folder;
  KeyPair pair;
  KeyPair other;
  PublicKey key;
  fs::path program;
  std::vector<std::uint8_t> old_content;
  std::vector<std::uint8_t> artifact;
  fs::path artifact_file;
};

TEST_F(InstallTest, AVerifiedNewerUpdateReplacesTheProgramAndKeepsItsMode) {
  const auto done = install(sign_file(pair, artifact_file, "version:1.0.0 file:tickwell"));
  ASSERT_TRUE(done.has_value()) << done.error();
  EXPECT_EQ(read_text(program), std::string(artifact.begin(), artifact.end()));
  struct stat info{};
  ASSERT_EQ(::stat(program.c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 07777, 0750u);
  std::size_t files = 0;
  for ([[maybe_unused]] const auto& entry : fs::directory_iterator(program.parent_path())) ++files;
  EXPECT_EQ(files, 1u);
}

TEST_F(InstallTest, RefusesAnythingUnverifiedOrNotNewer) {
  auto tampered = artifact;
  tampered[10] ^= 0xff;
  // The tool signs the file on disk, which still holds the untouched artifact; the flipped byte
  // exists only in the copy in memory.
  const std::string good = sign_file(pair, artifact_file, "version:1.0.0");
  struct Case {
    const char* what;
    std::string signature;
    std::string offered;
    const std::vector<std::uint8_t>* bytes;
    std::string error;
  };
  const Case cases[] = {
      {"tampered artifact", good, "1.0.0", &tampered, "the update's signature does not match its content"},
      {"another key", sign_file(other, artifact_file, "version:1.0.0"), "1.0.0", nullptr,
       "the update was signed with another key"},
      {"no signature", "", "1.0.0", nullptr, "the update's signature is not a minisign signature"},
      // A validly signed older build offered as a newer one.
      {"signed for an older version", sign_file(pair, artifact_file, "version:0.8.0"), "1.0.0", nullptr,
       "the update was signed for version 0.8.0, not 1.0.0"},
      {"older, offered as itself", sign_file(pair, artifact_file, "version:0.8.0"), "0.8.0", nullptr,
       "version 0.8.0 is not newer than the running 0.9.0"},
      {"the same version", sign_file(pair, artifact_file, "version:0.9.0"), "0.9.0", nullptr,
       "version 0.9.0 is not newer than the running 0.9.0"},
      {"no version in the signature", sign_file(pair, artifact_file, "file:tickwell"), "1.0.0", nullptr,
       "the update's signature names no version"},
  };
  for (const auto& c : cases) {
    const auto done = install(c.signature, c.offered, c.bytes);
    ASSERT_FALSE(done.has_value()) << c.what;
    EXPECT_TRUE(done.error().starts_with(c.error)) << c.what << ": " << done.error();
    // The cases share one program file, so this check also confirms the starting state of the next
    // case.
    expect_unchanged();
  }
}

TEST_F(InstallTest, AProgramTheUserCannotReplaceIsReported) {
  EXPECT_TRUE(check_replaceable(program).has_value());
  const auto system = check_replaceable("/usr/bin/env");
  ASSERT_FALSE(system.has_value());
  EXPECT_EQ(system.error(), "Tickwell was installed by the system's package manager; update it there");
  EXPECT_FALSE(check_replaceable(folder.path / "missing").has_value());
  EXPECT_FALSE(check_replaceable(folder.path).has_value());  // a folder
  if (::geteuid() != 0) {
    // Root may write anywhere, so the folder check only bites for a user.
    ::chmod(program.parent_path().c_str(), 0555);
    // The result is taken first and the mode restored before any ASSERT can leave the test; in a
    // folder still at 0555 the clean-up couldn't delete the program.
    const auto locked = check_replaceable(program);
    ::chmod(program.parent_path().c_str(), 0755);
    ASSERT_FALSE(locked.has_value());
    EXPECT_EQ(locked.error(), "Tickwell's program folder can't be written, so it can't update itself");
  } else {
    // A file of another user's.
    ASSERT_EQ(::chown(program.c_str(), 65534, 65534), 0);
    const auto foreign = check_replaceable(program);
    ASSERT_FALSE(foreign.has_value());
    EXPECT_EQ(foreign.error(), "Tickwell's program file belongs to another user, so it can't update itself");
    // The signature and version would pass, as in the test of a successful install, so the foreign
    // owner is the one thing left to refuse.
    const auto refused = install(sign_file(pair, artifact_file, "version:1.0.0"));
    EXPECT_FALSE(refused.has_value());
    ASSERT_EQ(::chown(program.c_str(), 0, 0), 0);
    expect_unchanged();
  }
}

}  // namespace
}  // namespace tickwell::updater
