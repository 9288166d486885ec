#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace tarnwick::shell {

// The scheme the pages are served on, and their origin: every window loads its page from there.
inline constexpr std::string_view PAGE_SCHEME = "tarnwick";
inline constexpr std::string_view PAGE_ORIGIN = "tarnwick://localhost";

// What the pages' origin answers to one request.
struct AssetResponse {
  int status = 200;
  // In the order they are sent.
  std::vector<std::pair<std::string, std::string>> headers;
  std::string body;
};

// Answers one request of the pages' origin by its URL. Thread-safe.
using AssetAnswer = std::function<AssetResponse(std::string_view url)>;

}  // namespace tarnwick::shell
