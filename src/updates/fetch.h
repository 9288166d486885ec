#pragma once

#include <chrono>
#include <cstdint>
#include <expected>
#include <functional>
#include <optional>
#include <span>
#include <stop_token>
#include <string>
#include <utility>
#include <vector>

namespace tarnwick::updates {

using Header = std::pair<std::string, std::string>;

// How long and how much the updater waits for and takes from the update host. A host that accepts
// the connection and then stalls must not hold an update command (and its in-flight flag) for
// ever, and a host must not fill the memory the package is kept in.
struct FetchLimits {
  std::chrono::milliseconds connect_timeout = std::chrono::seconds(15);
  // A transfer slower than this for a whole `low_speed_window` is abandoned.
  long low_speed_bytes_per_second = 64;
  std::chrono::seconds low_speed_window = std::chrono::seconds(30);
  std::uint64_t max_bytes = 512ull * 1024 * 1024;
  // The whole transfer, however it trickles: a host sending a byte now and then must not hold
  // the update flag for hours. Sized for a large package on a slow line.
  std::chrono::milliseconds total_timeout = std::chrono::minutes(30);
};

struct FetchRequest {
  std::string url;
  std::vector<Header> headers;
  std::stop_token stop;  // abandons the transfer within about a second
};

struct FetchAnswer {
  long status = 0;
  std::string body;  // empty unless the status is 2xx
  std::optional<std::uint64_t> content_length;
};

// Called for each received chunk of a 2xx body: the chunk's size and the "Content-Length" (absent
// when missing or not a plain decimal number).
using ChunkObserver = std::function<void(std::size_t chunk, std::optional<std::uint64_t> total)>;

// Takes each received chunk of a 2xx body instead of the answer's `body`; a failure ends the
// transfer with its text.
using BodySink = std::function<std::expected<void, std::string>(std::span<const char> chunk)>;

// One GET over libcurl, following at most five redirects to https addresses (curl keeps the
// "Authorization" header to the first host). The body of a 2xx answer is read into memory, or
// handed to `sink` when one is given, within `limits.max_bytes`, and must be as long as its
// "Content-Length". Blocks; thread-safe.
[[nodiscard]] std::expected<FetchAnswer, std::string> fetch(const FetchRequest& request,
                                                            const FetchLimits& limits,
                                                            const ChunkObserver& on_chunk = {},
                                                            const BodySink& sink = {});

}  // namespace tarnwick::updates
