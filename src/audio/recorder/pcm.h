#pragma once

#include <cstdint>
#include <span>
#include <vector>

namespace tarnwick::audio::recorder {

inline constexpr uint32_t OUTPUT_SAMPLE_RATE = 16000;

// One mono sample per complete frame of `channels` interleaved samples: the mean of the frame
// (a trailing incomplete frame is dropped). 0 or 1 channels: a copy.
std::vector<float> downmix_to_mono(std::span<const float> interleaved, uint16_t channels);

// Linear interpolation from the device's rate down (or up) to 16 kHz. The fractional position
// carries from buffer to buffer; a buffer's last positions repeat its last sample instead of
// looking ahead into the next buffer. Not thread-safe.
class LinearResampler {
 public:
  explicit LinearResampler(uint32_t input_rate);

  // Appends the 16 kHz samples of `mono` to `output` (cleared first).
  void process(std::span<const float> mono, std::vector<float>& output);

  double step() const { return step_; }

 private:
  uint32_t input_rate_;
  double step_;          // input samples per output sample
  double position_ = 0;  // into the next buffer
};

// Clamps to -1..1 and scales by 32767, truncating toward zero: 1.0 gives 32767, -1.0 gives -32767.
int16_t float_to_i16(float sample);

// The input callbacks' conversions of device samples to floats.
inline float i16_to_float(int16_t sample) { return static_cast<float>(sample) / 32768.0f; }
inline float u16_to_float(uint16_t sample) {
  return static_cast<float>(static_cast<int32_t>(sample) - 32768) / 32768.0f;
}

}  // namespace tarnwick::audio::recorder
