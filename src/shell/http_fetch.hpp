// One HTTP GET with libsoup 3 on the main loop: no redirects, no caching,
// a size cap and a deadline for the whole exchange. Only addresses that the
// updater's rules allow (https, or http to the loopback) are fetched.
#pragma once

#include <cstdint>
#include <expected>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "updater/network_rules.hpp"

namespace tickwell::shell {

struct FetchResponse {
  unsigned status = 0;
  std::vector<std::uint8_t> body;  // read only for a success status (2xx)
};

struct FetchProgress {
  // Once the headers are in: the announced length, when the server gave one.
  std::function<void(std::optional<std::uint64_t> content_length)> started = [](std::optional<std::uint64_t>) {};
  // After each chunk of the body.
  std::function<void(std::size_t chunk_length)> chunk = [](std::size_t) {};
};

using FetchDone = std::function<void(std::expected<FetchResponse, std::string>)>;

// Starts the fetch and returns; `done` is called once, on the main loop.
void fetch(const std::string& address, updater::FetchLimits limits, FetchProgress progress, FetchDone done);

}  // namespace tickwell::shell
