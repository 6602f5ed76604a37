// Checking a minisign signature against a public key, with libsodium: the key
// id, the Ed25519 signature over the data (over its BLAKE2b-512 hash for the
// "ED" form, over the bytes themselves for the legacy "Ed" form) and the
// global signature that vouches for the trusted comment.
#pragma once

#include <array>
#include <cstdint>
#include <expected>
#include <span>
#include <string>
#include <string_view>

namespace tickwell::updater {

using KeyId = std::array<std::uint8_t, 8>;

struct PublicKey {
  KeyId key_id{};
  std::array<std::uint8_t, 32> key{};
};

struct Signature {
  bool prehashed = true;  // "ED": signs the BLAKE2b-512 hash; "Ed": the data itself
  KeyId key_id{};
  std::array<std::uint8_t, 64> signature{};
  std::string trusted_comment;  // the text after "trusted comment: "
  std::array<std::uint8_t, 64> global_signature{};
};

// The public key file's text: an "untrusted comment:" line, then the key line.
std::expected<PublicKey, std::string> parse_public_key(std::string_view file_text);

// The key as a build setting stores it: the whole key file, base64-encoded.
std::expected<PublicKey, std::string> decode_public_key_setting(std::string_view base64);

// A ".minisig" file's text: untrusted comment, signature, trusted comment, global signature.
std::expected<Signature, std::string> parse_signature(std::string_view file_text);

// Succeeds only when every part checks out; the error says which did not.
std::expected<void, std::string> verify_signature(const PublicKey& key, const Signature& signature,
                                                  std::span<const std::uint8_t> data);

// The hex form of a key id as minisign prints it: a number, most significant
// digit first, without leading zeros.
std::string key_id_text(const KeyId& id);

}  // namespace tickwell::updater
