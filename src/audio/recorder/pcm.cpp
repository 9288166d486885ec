/*
 * Turns device buffers into 16 kHz mono 16-bit samples in three steps, which the sink applies in
 * this order: averaging each interleaved frame, linear resampling with a position carried across
 * buffers, then clamping to int16.
 */
#include "audio/recorder/pcm.h"

#include <algorithm>
#include <cmath>

namespace tarnwick::audio::recorder {

std::vector<float> downmix_to_mono(std::span<const float> interleaved, uint16_t channels) {
  if (channels <= 1) return {interleaved.begin(), interleaved.end()};
  const std::size_t frames = interleaved.size() / channels;
  std::vector<float> mono;
  mono.reserve(frames);
  for (std::size_t frame = 0; frame < frames; ++frame) {
    float sum = 0.0f;
    for (std::size_t channel = 0; channel < channels; ++channel) {
      // Example with 2 channels: {0.2, 0.4, 0.6, 0.0} gives frames {0.2, 0.4} and {0.6, 0.0}, so
      // the mono output is {0.3, 0.3}.
      sum += interleaved[frame * channels + channel];
    }
    mono.push_back(sum / static_cast<float>(channels));
  }
  return mono;
}

LinearResampler::LinearResampler(uint32_t input_rate)
    : input_rate_(input_rate),
      step_(static_cast<double>(input_rate) / static_cast<double>(OUTPUT_SAMPLE_RATE)) {}

void LinearResampler::process(std::span<const float> mono, std::vector<float>& output) {
  output.clear();
  // With equal rates the buffer is copied unchanged and position_ is never touched.
  if (input_rate_ == OUTPUT_SAMPLE_RATE) {
    output.assign(mono.begin(), mono.end());
    return;
  }
  const double length = static_cast<double>(mono.size());
  // A buffer no longer than the pending position yields nothing; the position moves back by the
  // buffer's length.
  if (length <= position_) {
    position_ -= length;
    return;
  }
  output.reserve(static_cast<std::size_t>(length / std::max(step_, 1.0)) + 2);
  // Example at 48 kHz: step_ is 3, so a 10-sample buffer yields samples at 0, 3, 6 and 9, and
  // position_ ends at 12 - 10 = 2 for the next buffer.
  while (position_ < length) {
    const auto index = static_cast<std::size_t>(position_);
    const float a = mono[index];
    const float b = index + 1 < mono.size() ? mono[index + 1] : mono.back();
    const auto fraction = static_cast<float>(position_ - static_cast<double>(index));
    output.push_back(a + (b - a) * fraction);
    position_ += step_;
  }
  position_ -= length;
}

int16_t float_to_i16(float sample) {
  // A broken driver can hand over NaN; it becomes silence rather than an undefined conversion.
  if (std::isnan(sample)) return 0;
  return static_cast<int16_t>(std::clamp(sample, -1.0f, 1.0f) * 32767.0f);
}

}  // namespace tarnwick::audio::recorder
