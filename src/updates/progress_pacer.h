#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <utility>

namespace tarnwick::updates {

// Called with the size of what was done since the last call and the announced total.
using ChunkFn = std::function<void(std::size_t chunk, std::optional<std::uint64_t> total)>;

// Joins the chunks that arrive between two reports: the first chunk is reported at once, then at
// most one report per interval (progress reaches the pages at most about four times a second,
// whatever the chunk size: a large package comes in tens of thousands of chunks), and flush()
// hands over what is left. Not thread-safe; holds `report` by reference.
class ProgressPacer {
 public:
  static constexpr std::chrono::milliseconds INTERVAL{250};

  explicit ProgressPacer(const ChunkFn& report) : report_(report) {}
  void add(std::size_t chunk, std::optional<std::uint64_t> total) {
    pending_ += chunk;
    total_ = total;
    const auto now = std::chrono::steady_clock::now();
    if (last_ && now - *last_ < INTERVAL) return;
    last_ = now;
    flush();
  }
  void flush() {
    if (pending_ == 0 || !report_) return;
    report_(std::exchange(pending_, 0), total_);
  }

 private:
  const ChunkFn& report_;
  std::size_t pending_ = 0;
  std::optional<std::uint64_t> total_;
  std::optional<std::chrono::steady_clock::time_point> last_;
};

}  // namespace tarnwick::updates
