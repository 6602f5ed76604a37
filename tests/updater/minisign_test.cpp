// The signature check against signatures the minisign tool itself made.
#include <gtest/gtest.h>

#include <sodium.h>

#include "minisign_keys.hpp"
#include "updater/minisign.hpp"

namespace tickwell::updater {
namespace {

using namespace testing;

// Feeds the updater's minisign code with keys and signatures made by the real tool, both intact
// and damaged. The fixture creates two key pairs and an artifact, and the tests sign that artifact
// with sign_file. Most checks then go through verify, which parses the signature text and only
// then checks it against the release key. with_line swaps one line of a text to damage it, and
// base64_of encodes key files and altered signature bytes. SetUp initialises libsodium before
// anything else.
std::string base64_of(const std::string& text) {
  // The macro's length includes the terminating NUL: 3 bytes of text reserve 5 characters, of
  // which 4 remain after the resize below.
  std::string out(sodium_base64_ENCODED_LEN(text.size(), sodium_base64_VARIANT_ORIGINAL), '\0');
  sodium_bin2base64(out.data(), out.size(), reinterpret_cast<const unsigned char*>(text.data()), text.size(),
                    sodium_base64_VARIANT_ORIGINAL);
  out.resize(out.size() - 1);  // the terminating NUL
  return out;
}

// Replaces line `index` (0-based) of a signature or key file.
std::string with_line(const std::string& text, std::size_t index, const std::string& line) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  while (start < text.size()) {
    const auto end = text.find('\n', start);
    lines.push_back(text.substr(start, end - start));
    // Without a final newline, end is npos and end + 1 would wrap to 0 and start over. With one,
    // start reaches the text's size and the loop ends without adding an empty line.
    if (end == std::string::npos) break;
    start = end + 1;
  }
  // at() throws when the text has too few lines, so a wrong index can't pass as a damaged text.
  lines.at(index) = line;
  std::string out;
  for (const auto& l : lines) out += l + "\n";
  return out;
}

class MinisignTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // sodium_init answers 0 the first time and 1 when it has already run, as it has for later
    // tests in the same process; only a negative value is a failure.
    ASSERT_EQ(sodium_init() >= 0, true);
    pair = make_key_pair(folder.path, "release");
    other = make_key_pair(folder.path, "other");
    artifact = sample_bytes(100'000);
    artifact_file = folder.path / "tickwell";
    write_bytes(artifact_file, artifact);
  }

  PublicKey key() const {
    auto parsed = parse_public_key(pair.public_text());
    // The streamed error() is evaluated only when the expectation fails, which matters because an
    // expected that holds a value has no error to read.
    EXPECT_TRUE(parsed.has_value()) << parsed.error();
    return parsed.value_or(PublicKey{});
  }

  // Parse errors and verification errors come back in the same form, so a test that cares which
  // step refused has to compare the message.
  std::expected<void, std::string> verify(const std::string& signature_text,
                                          const std::vector<std::uint8_t>& data) const {
    auto signature = parse_signature(signature_text);
    if (!signature) return std::unexpected(signature.error());
    return verify_signature(key(), *signature, data);
  }

  TempFolder folder;
  KeyPair pair;
  KeyPair other;
  std::vector<std::uint8_t> artifact;
  fs::path artifact_file;
};

TEST_F(MinisignTest, AcceptsThePrehashedAndTheLegacyForm) {
  // The legacy form signs the file's bytes themselves, the prehashed form a BLAKE2b hash of them,
  // so the same artifact has to pass along both ways.
  for (const bool legacy : {false, true}) {
    const std::string text = sign_file(pair, artifact_file, "version:1.0.0 file:tickwell", legacy);
    const auto signature = parse_signature(text);
    ASSERT_TRUE(signature.has_value()) << signature.error();
    EXPECT_EQ(signature->prehashed, !legacy);
    EXPECT_EQ(signature->trusted_comment, "version:1.0.0 file:tickwell");
    const auto verified = verify_signature(key(), *signature, artifact);
    EXPECT_TRUE(verified.has_value()) << (legacy ? "legacy: " : "prehashed: ") << verified.error();
  }
}

TEST_F(MinisignTest, TheConfiguredKeyIsTheBase64OfTheKeyFile) {
  // The setting encodes the whole key file, comment line included, and not just the key line,
  // which is base64 already.
  const auto decoded = decode_public_key_setting(base64_of(pair.public_text()));
  ASSERT_TRUE(decoded.has_value()) << decoded.error();
  EXPECT_EQ(decoded->key, key().key);
  EXPECT_EQ(decoded->key_id, key().key_id);
  // The untrusted comment names the id as minisign prints it.
  EXPECT_NE(pair.public_text().find(key_id_text(decoded->key_id)), std::string::npos) << pair.public_text();

  EXPECT_FALSE(decode_public_key_setting("").has_value());
  EXPECT_FALSE(decode_public_key_setting("not base64!").has_value());
  // This is valid base64, but the decoded text has a comment line and no key line, so it has to
  // fail after the decoding.
  EXPECT_FALSE(decode_public_key_setting(base64_of("untrusted comment: x\n")).has_value());
}

TEST_F(MinisignTest, RefusesATamperedArtifact) {
  for (const bool legacy : {false, true}) {
    const std::string text = sign_file(pair, artifact_file, "version:1.0.0", legacy);
    auto changed = artifact;
    changed[changed.size() / 2] ^= 0x01;
    const auto verified = verify(text, changed);
    ASSERT_FALSE(verified.has_value());
    EXPECT_EQ(verified.error(), "the update's signature does not match its content");
    auto longer = artifact;
    // The signed bytes are all still there at the front; the extra zero must be enough to break
    // the match.
    longer.push_back(0);
    EXPECT_FALSE(verify(text, longer).has_value());
  }
}

TEST_F(MinisignTest, RefusesATamperedTrustedComment) {
  const std::string text = sign_file(pair, artifact_file, "version:0.8.0 file:tickwell");
  const auto verified = verify(with_line(text, 2, "trusted comment: version:9.9.9 file:tickwell"), artifact);
  ASSERT_FALSE(verified.has_value());
  EXPECT_EQ(verified.error(), "the update's trusted comment does not match its signature");
}

TEST_F(MinisignTest, RefusesASignatureByAnotherKey) {
  const std::string text = sign_file(other, artifact_file, "version:1.0.0");
  const auto verified = verify(text, artifact);
  ASSERT_FALSE(verified.has_value());
  EXPECT_TRUE(verified.error().starts_with("the update was signed with another key")) << verified.error();

  // The same key id with another key's signature bytes still fails on the signature.
  const auto ours = parse_signature(sign_file(pair, artifact_file, "version:1.0.0"));
  auto theirs = parse_signature(text);
  ASSERT_TRUE(ours && theirs);
  theirs->key_id = ours->key_id;
  EXPECT_FALSE(verify_signature(key(), *theirs, artifact).has_value());
}

TEST_F(MinisignTest, RefusesMalformedKeyAndSignatureTexts) {
  const std::string good = sign_file(pair, artifact_file, "version:1.0.0");
  const std::string key_text = pair.public_text();
  const std::string signature_cases[] = {
      "",
      "garbage",
      with_line(good, 0, "comment: missing the untrusted prefix"),
      with_line(good, 1, "RW!!notbase64"),
      with_line(good, 1, "RWQ="),                                    // far too short
      with_line(good, 2, "no trusted prefix"),
      with_line(good, 3, "AAAA"),                                    // global signature too short
      good.substr(0, good.rfind('\n', good.size() - 2) + 1),         // three lines only
      good + "an extra line\n",
  };
  for (const auto& text : signature_cases) {
    EXPECT_FALSE(parse_signature(text).has_value()) << text;
  }
  // An unknown algorithm tag.
  {
    auto signature_line = good.substr(good.find('\n') + 1);
    signature_line = signature_line.substr(0, signature_line.find('\n'));
    // A signature line decodes to 74 bytes: 2 for the algorithm, 8 for the key id and 64 for the
    // signature. The length reported by the decoder keeps the 6 spare bytes out of the new
    // encoding.
    std::vector<std::uint8_t> raw(80);
    std::size_t length = 0;
    ASSERT_EQ(sodium_base642bin(raw.data(), raw.size(), signature_line.data(), signature_line.size(), nullptr, &length,
                                nullptr, sodium_base64_VARIANT_ORIGINAL),
              0);
    // Only the second byte of the tag changes, so the line keeps its length and valid base64, and
    // the tag alone is left to refuse.
    raw[1] = 'X';
    const std::string bad = base64_of(std::string(raw.begin(), raw.begin() + static_cast<std::ptrdiff_t>(length)));
    EXPECT_FALSE(parse_signature(with_line(good, 1, bad)).has_value());
  }

  const std::string key_cases[] = {
      "",
      key_text.substr(key_text.find('\n') + 1),           // no comment line
      with_line(key_text, 1, "RWQ="),                     // short key
      with_line(key_text, 1, "not base64 at all"),
      key_text + "extra\n",
  };
  for (const auto& text : key_cases) {
    EXPECT_FALSE(parse_public_key(text).has_value()) << text;
  }
  // Windows line ends are fine.
  std::string crlf;
  for (char c : key_text) crlf += c == '\n' ? std::string("\r\n") : std::string(1, c);
  EXPECT_TRUE(parse_public_key(crlf).has_value());
}

}  // namespace
}  // namespace tickwell::updater
