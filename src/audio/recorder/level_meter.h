#pragma once

#include <optional>
#include <span>

#include "runtime/clock.h"

namespace tarnwick::audio::recorder {

// The input level shown by the overlay, throttled to one reading per 66 ms of one stream. The
// first buffer always gives a reading. Not thread-safe: one per input stream.
class LevelMeter {
 public:
  static constexpr runtime::Clock::Duration MIN_INTERVAL = std::chrono::milliseconds(66);

  explicit LevelMeter(runtime::Clock& clock) : clock_(clock) {}

  // The level 0..1 to broadcast for this buffer of interleaved samples, or nullopt when the
  // last reading is too recent (or the buffer is empty).
  std::optional<float> measure(std::span<const float> interleaved);

 private:
  runtime::Clock& clock_;
  std::optional<runtime::Clock::Instant> last_emission_;
};

}  // namespace tarnwick::audio::recorder
