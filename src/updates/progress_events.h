#pragma once

#include <cstdint>
#include <functional>
#include <nlohmann/json.hpp>
#include <optional>
#include <string_view>

#include "updates/progress_pacer.h"

namespace tarnwick::updates {

// The keys a flow's payloads name the sizes by: the pages' stable updater reads camel case, the
// beta and developer channels' listeners snake case.
struct ProgressKeys {
  std::string_view content_length;
  std::string_view chunk_length;
};
inline constexpr ProgressKeys CAMEL_CASE_KEYS{.content_length = "contentLength",
                                              .chunk_length = "chunkLength"};
inline constexpr ProgressKeys SNAKE_CASE_KEYS{.content_length = "content_length",
                                              .chunk_length = "chunk_length"};

// One download's or install's progress as the pages read it: {"event": "Started", "data":
// {<content length>: n | null}} once, just before the first {"event": "Progress", "data": {<chunk
// length>: n}}, and {"event": "Finished"} at the end, each payload handed to `send`. The reporters
// refer to this object, which must outlive them. Not thread-safe: one download or install.
class ProgressEvents {
 public:
  using Send = std::function<void(nlohmann::json payload)>;

  ProgressEvents(ProgressKeys keys, Send send) : keys_(keys), send_(std::move(send)) {}
  ProgressEvents(const ProgressEvents&) = delete;
  ProgressEvents& operator=(const ProgressEvents&) = delete;

  // For the download's or the unpacking's chunks (ChunkFn), and for its end.
  ChunkFn chunk_reporter();
  std::function<void()> finish_reporter();

 private:
  ProgressKeys keys_;
  Send send_;
  bool started_ = false;
};

}  // namespace tarnwick::updates
