/*
 * Reads minisign public keys and signatures from their text form and checks a signature against
 * data using libsodium. Both parsers split the text into lines, decode the base64 ones and insist
 * on exact sizes before take() cuts out the fields. verify_signature then compares key ids, checks
 * the signature over the data and finally the global signature over the trusted comment. Failures
 * come back as messages.
 */
#include "minisign.hpp"

#include <algorithm>
#include <cstdio>
#include <optional>
#include <vector>

#include <sodium.h>

namespace tickwell::updater {
namespace {

constexpr std::string_view kUntrustedPrefix = "untrusted comment: ";
constexpr std::string_view kTrustedPrefix = "trusted comment: ";

// The static runs sodium_init once, on first use. It returns 1 when the library was already
// started, so only a negative result is a failure.
bool sodium_ready() {
  static const bool ready = sodium_init() >= 0;
  return ready;
}

std::optional<std::vector<std::uint8_t>> from_base64(std::string_view text) {
  // Three bytes for every four characters, plus slack: 56 characters get a buffer of 45 and decode
  // to at most 42 bytes.
  std::vector<std::uint8_t> bytes(text.size() / 4 * 3 + 3);
  std::size_t length = 0;
  const char* end = nullptr;
  // No characters are set to be ignored, so decoding stops at a space or stray symbol. Comparing
  // `end` with the end of the text turns such a partial decode into a failure.
  if (sodium_base642bin(bytes.data(), bytes.size(), text.data(), text.size(), nullptr, &length, &end,
                        sodium_base64_VARIANT_ORIGINAL) != 0 ||
      end != text.data() + text.size()) {
    return std::nullopt;
  }
  bytes.resize(length);
  return bytes;
}

// Splits into lines, accepting "\n" or "\r\n"; a final newline adds no line.
std::vector<std::string_view> lines_of(std::string_view text) {
  std::vector<std::string_view> lines;
  while (!text.empty()) {
    const auto end = text.find('\n');
    // The lines are views into `text`, which must outlive them. "a\r\nb\n" gives "a" and "b".
    std::string_view line = text.substr(0, end);
    if (line.ends_with('\r')) line.remove_suffix(1);
    lines.push_back(line);
    if (end == std::string_view::npos) break;
    text.remove_prefix(end + 1);
  }
  return lines;
}

// Doesn't check the range: callers must first make sure that offset + N is within `bytes`.
template <std::size_t N>
std::array<std::uint8_t, N> take(const std::vector<std::uint8_t>& bytes, std::size_t offset) {
  std::array<std::uint8_t, N> out{};
  std::copy_n(bytes.begin() + static_cast<std::ptrdiff_t>(offset), N, out.begin());
  return out;
}

}  // namespace

std::string key_id_text(const KeyId& id) {
  // minisign reads the id as a little-endian number.
  std::string text;
  // Two hex digits and the terminating NUL.
  char digits[3];
  for (auto it = id.rbegin(); it != id.rend(); ++it) {
    std::snprintf(digits, sizeof digits, "%02X", *it);
    text += digits;
  }
  // Printed as a number: no leading zeros.
  const auto first = text.find_first_not_of('0');
  // An id whose bytes are 34 12 followed by six zeros becomes "0000000000001234" and is shown as
  // "1234".
  return first == std::string::npos ? std::string("0") : text.substr(first);
}

std::expected<PublicKey, std::string> parse_public_key(std::string_view file_text) {
  const auto lines = lines_of(file_text);
  if (lines.size() != 2 || !lines[0].starts_with(kUntrustedPrefix)) {
    return std::unexpected(std::string("the update key is not a minisign public key file"));
  }
  const auto bytes = from_base64(lines[1]);
  // 42 bytes are the two algorithm letters, the 8-byte key id from offset 2 and the 32-byte key
  // from offset 10.
  if (!bytes || bytes->size() != 42 || (*bytes)[0] != 'E' || (*bytes)[1] != 'd') {
    return std::unexpected(std::string("the update key's key line is not an Ed25519 minisign key"));
  }
  return PublicKey{.key_id = take<8>(*bytes, 2), .key = take<32>(*bytes, 10)};
}

// The setting is the whole key file in base64, so the key itself is decoded twice: here to get the
// file's text, then in parse_public_key from that text's second line.
std::expected<PublicKey, std::string> decode_public_key_setting(std::string_view base64) {
  if (!sodium_ready()) return std::unexpected(std::string("the signature library could not start"));
  if (base64.empty()) return std::unexpected(std::string("this build has no update key"));
  const auto file = from_base64(base64);
  if (!file) return std::unexpected(std::string("the update key setting is not base64 text"));
  return parse_public_key(std::string_view(reinterpret_cast<const char*>(file->data()), file->size()));
}

std::expected<Signature, std::string> parse_signature(std::string_view file_text) {
  if (!sodium_ready()) return std::unexpected(std::string("the signature library could not start"));
  const auto lines = lines_of(file_text);
  // The four lines are the untrusted comment, the signature, the trusted comment and the global
  // signature.
  if (lines.size() != 4 || !lines[0].starts_with(kUntrustedPrefix) || !lines[2].starts_with(kTrustedPrefix)) {
    return std::unexpected(std::string("the update's signature is not a minisign signature"));
  }
  const auto main = from_base64(lines[1]);
  // 74 bytes are the two algorithm letters, the 8-byte key id and the 64-byte signature. The
  // second letter sets `prehashed`: 'D' for a signature over a hash of the data, 'd' for one over
  // the data itself.
  if (!main || main->size() != 74 || (*main)[0] != 'E' || ((*main)[1] != 'D' && (*main)[1] != 'd')) {
    return std::unexpected(std::string("the update's signature line is malformed"));
  }
  const auto global = from_base64(lines[3]);
  if (!global || global->size() != 64) {
    return std::unexpected(std::string("the update's global signature is malformed"));
  }
  return Signature{
      .prehashed = (*main)[1] == 'D',
      .key_id = take<8>(*main, 2),
      .signature = take<64>(*main, 10),
      .trusted_comment = std::string(lines[2].substr(kTrustedPrefix.size())),
      .global_signature = take<64>(*global, 0),
  };
}

std::expected<void, std::string> verify_signature(const PublicKey& key, const Signature& signature,
                                                  std::span<const std::uint8_t> data) {
  if (!sodium_ready()) return std::unexpected(std::string("the signature library could not start"));
  // A wrong key would fail the check below as well; comparing ids first lets the message name both
  // keys.
  if (signature.key_id != key.key_id) {
    return std::unexpected("the update was signed with another key (" + key_id_text(signature.key_id) +
                           ", expected " + key_id_text(key.key_id) + ")");
  }
  int checked = -1;
  if (signature.prehashed) {
    std::array<std::uint8_t, crypto_generichash_BYTES_MAX> digest{};
    // An unkeyed BLAKE2b hash at its full 64 bytes, which is what a prehashed minisign signature
    // is made over.
    crypto_generichash(digest.data(), digest.size(), data.data(), data.size(), nullptr, 0);
    checked = crypto_sign_verify_detached(signature.signature.data(), digest.data(), digest.size(), key.key.data());
  } else {
    checked = crypto_sign_verify_detached(signature.signature.data(), data.data(), data.size(), key.key.data());
  }
  if (checked != 0) return std::unexpected(std::string("the update's signature does not match its content"));

  // The trusted comment is vouched for by a second signature over the first
  // one followed by the comment's text.
  std::vector<std::uint8_t> global_message(signature.signature.begin(), signature.signature.end());
  global_message.insert(global_message.end(), signature.trusted_comment.begin(), signature.trusted_comment.end());
  if (crypto_sign_verify_detached(signature.global_signature.data(), global_message.data(), global_message.size(),
                                  key.key.data()) != 0) {
    return std::unexpected(std::string("the update's trusted comment does not match its signature"));
  }
  return {};
}

}  // namespace tickwell::updater
