#include "audio/recorder/level_meter.h"

#include <algorithm>
#include <cmath>

namespace tarnwick::audio::recorder {

std::optional<float> LevelMeter::measure(std::span<const float> interleaved) {
  const auto now = clock_.now();
  // A reading earlier than the last one (a clock that stepped back) does not hold the meter.
  if (last_emission_ && now >= *last_emission_ && now - *last_emission_ < MIN_INTERVAL) {
    return std::nullopt;
  }
  last_emission_ = now;
  if (interleaved.empty()) return std::nullopt;
  float sum_of_squares = 0.0f;
  for (const float sample : interleaved) sum_of_squares += sample * sample;
  const float rms = std::sqrt(sum_of_squares / static_cast<float>(interleaved.size()));
  return std::min(10.0f * rms, 1.0f);
}

}  // namespace tarnwick::audio::recorder
