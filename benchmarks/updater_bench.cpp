// Verifying an update: the minisign check of a 20 MB artifact (BLAKE2b-512
// prehash, Ed25519, the trusted comment's global signature), and the same in
// the legacy form that signs the bytes themselves. Target: 100 ms or less.
#include <benchmark/benchmark.h>

#include <array>
#include <cstdint>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include <sodium.h>

#include "updater/minisign.hpp"

namespace {

using tickwell::updater::PublicKey;
using tickwell::updater::Signature;

constexpr std::size_t kArtifactBytes = 20 * 1024 * 1024;

struct Signed {
  PublicKey key;
  Signature signature;
  std::vector<std::uint8_t> artifact;
};

// Signs the way minisign does, with a key made here.
Signed make_signed(bool prehashed) {
  // libsodium must be initialised before its other calls. It returns 1 when that was done already,
  // as for the second benchmark, so only a negative result is a failure.
  if (sodium_init() < 0) std::abort();
  Signed out;
  out.artifact.resize(kArtifactBytes);
  // The fixed seed gives the same artifact on each run; the key pair and key id below are fresh
  // each time.
  std::mt19937 random(42);
  for (auto& byte : out.artifact) byte = static_cast<std::uint8_t>(random());
  std::array<std::uint8_t, crypto_sign_SECRETKEYBYTES> secret{};
  crypto_sign_keypair(out.key.key.data(), secret.data());
  randombytes_buf(out.key.key_id.data(), out.key.key_id.size());
  out.signature.prehashed = prehashed;
  out.signature.key_id = out.key.key_id;
  if (prehashed) {
    std::array<std::uint8_t, 64> digest{};
    // Without a key and with 64 bytes of output this is plain BLAKE2b-512. The signature then
    // covers those 64 bytes instead of the whole artifact.
    crypto_generichash(digest.data(), digest.size(), out.artifact.data(), out.artifact.size(), nullptr, 0);
    crypto_sign_detached(out.signature.signature.data(), nullptr, digest.data(), digest.size(), secret.data());
  } else {
    crypto_sign_detached(out.signature.signature.data(), nullptr, out.artifact.data(), out.artifact.size(),
                         secret.data());
  }
  out.signature.trusted_comment = "version:1.0.0 file:tickwell";
  // The global signature covers the 64 signature bytes followed by the 27 of the trusted comment,
  // 91 in all, so it can only be made once both are set.
  std::vector<std::uint8_t> global(out.signature.signature.begin(), out.signature.signature.end());
  global.insert(global.end(), out.signature.trusted_comment.begin(), out.signature.trusted_comment.end());
  crypto_sign_detached(out.signature.global_signature.data(), nullptr, global.data(), global.size(), secret.data());
  return out;
}

void verify_20_mb(benchmark::State& state, bool prehashed) {
  // Signing happens once, outside the loop, so only verification is timed.
  const Signed input = make_signed(prehashed);
  for (auto _ : state) {
    auto verified = tickwell::updater::verify_signature(input.key, input.signature, input.artifact);
    // A failed check is reported as an error, so that a quick refusal can't pass for a good time.
    if (!verified) state.SkipWithError(verified.error().c_str());
    benchmark::DoNotOptimize(verified);
  }
  // Total bytes over all iterations, from which the library prints a throughput.
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * kArtifactBytes));
}

BENCHMARK_CAPTURE(verify_20_mb, prehashed, true)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(verify_20_mb, legacy, false)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
