/*
 * Builds the closures that turn chunk and finish reports into the pages' JSON payloads, named with
 * keys_ and sent through send_.
 */
#include "updates/progress_events.h"

#include <string>
#include <utility>

namespace tarnwick::updates {

ChunkFn ProgressEvents::chunk_reporter() {
  return [this](std::size_t chunk, std::optional<std::uint64_t> total) {
    // The first chunk flips started_, so Started carries that chunk's total, or null when none was
    // given.
    if (!std::exchange(started_, true)) {
      send_({{"event", "Started"},
             {"data",
              {{std::string(keys_.content_length),
                total ? nlohmann::json(*total) : nlohmann::json(nullptr)}}}});
    }
    send_({{"event", "Progress"}, {"data", {{std::string(keys_.chunk_length), chunk}}}});
  };
}

std::function<void()> ProgressEvents::finish_reporter() {
  return [this] { send_({{"event", "Finished"}}); };
}

}  // namespace tarnwick::updates
