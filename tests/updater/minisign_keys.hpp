// Throwaway minisign key pairs and signatures made at test time with the
// minisign command-line tool, in a temporary folder that goes with the test.
#pragma once

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace tickwell::updater::testing {

namespace fs = std::filesystem;

// Supplies the updater tests with files, sample data and real signatures by running the minisign
// tool through the shell. A test needs a TempFolder first; make_key_pair writes its two files
// there, write_bytes stores the data to sign, and sign_file signs that file and returns the
// signature's text. The tool must be on the PATH. A failing command is recorded as a test failure,
// but the helper still returns, so later checks may fail as well.
inline std::string read_text(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

inline void write_bytes(const fs::path& path, const std::vector<std::uint8_t>& bytes) {
  std::ofstream out(path, std::ios::binary);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// Single quotes around an argument for /bin/sh; the test's own texts only.
inline std::string quoted(const std::string& text) {
  std::string out = "'";
  // A single quote can't be escaped inside single quotes, so it closes the string, adds an escaped
  // quote and opens it again: it's becomes 'it'\''s'.
  for (char c : text) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return out + "'";
}

struct TempFolder {
  fs::path path;
  TempFolder() {
    std::random_device random;
    path = fs::temp_directory_path() / ("tickwell-updater-test-" + std::to_string(random()));
    fs::create_directories(path);
  }
  ~TempFolder() {
    // The overload with an error code doesn't throw on a failed removal; an exception leaving a
    // destructor would end the whole test program.
    std::error_code ignored;
    fs::remove_all(path, ignored);
  }
};

struct KeyPair {
  fs::path public_file;
  fs::path secret_file;
  std::string public_text() const { return read_text(public_file); }
};

inline KeyPair make_key_pair(const fs::path& folder, const std::string& name) {
  KeyPair pair{.public_file = folder / (name + ".pub"), .secret_file = folder / (name + ".key")};
  // -W makes a secret key without a password, so neither this command nor a later signing stops to
  // ask for one.
  const std::string command = "minisign -G -W -f -p " + quoted(pair.public_file.string()) + " -s " +
                              quoted(pair.secret_file.string()) + " >/dev/null 2>&1";
  EXPECT_EQ(std::system(command.c_str()), 0) << command;
  return pair;
}

// The signature file's text for `file`, with the given trusted comment.
inline std::string sign_file(const KeyPair& pair, const fs::path& file, const std::string& trusted_comment,
                             bool legacy = false) {
  // Signing the same file again overwrites this path, so callers keep the returned text, not the
  // file.
  const fs::path signature = file.string() + ".minisig";
  const std::string command = "minisign -S " + std::string(legacy ? "-l " : "") + "-s " +
                              quoted(pair.secret_file.string()) + " -m " + quoted(file.string()) + " -x " +
                              quoted(signature.string()) + " -t " + quoted(trusted_comment) + " >/dev/null 2>&1";
  EXPECT_EQ(std::system(command.c_str()), 0) << command;
  return read_text(signature);
}

inline std::vector<std::uint8_t> sample_bytes(std::size_t size, unsigned seed = 7) {
  std::vector<std::uint8_t> bytes(size);
  std::mt19937 random(seed);
  for (auto& byte : bytes) byte = static_cast<std::uint8_t>(random());
  return bytes;
}

}  // namespace tickwell::updater::testing
