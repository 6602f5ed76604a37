// Shared test fixture: a throwaway data directory and a Context whose clock the test sets.
#pragma once

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <system_error>

#include <unistd.h>

#include "storage/context.hpp"

namespace tickwell::test {

// A unique directory under the system temp dir, removed with everything in it on destruction.
struct TempDir {
  std::filesystem::path path;

  TempDir() {
    static std::atomic<unsigned> counter{0};
    const auto base = std::filesystem::temp_directory_path();
    for (;;) {
      auto candidate = base / ("tickwell-test-" + std::to_string(::getpid()) + "-" +
                               std::to_string(counter++));
      std::error_code ec;
      if (std::filesystem::create_directory(candidate, ec)) {
        path = std::move(candidate);
        return;
      }
    }
  }
  ~TempDir() {
    std::error_code ec;
    std::filesystem::remove_all(path, ec);
  }
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
};

// A data directory "<tmp>/com.brindleway.tickwell" (not created) and a clock the test moves.
struct TestContext {
  TempDir dir;
  std::shared_ptr<std::int64_t> now = std::make_shared<std::int64_t>(1'700'000'000);
  storage::Context context{
      .data_dir = dir.path / "com.brindleway.tickwell",
      .clock = [now = now] { return *now; },
  };

  std::filesystem::path data_dir() const { return *context.data_dir; }
  void set_clock(std::int64_t seconds) { *now = seconds; }
  void advance(std::int64_t seconds) { *now += seconds; }
};

}  // namespace tickwell::test
