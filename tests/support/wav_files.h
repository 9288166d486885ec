#pragma once

#include <cstdint>
#include <filesystem>
#include <span>
#include <string>
#include <vector>

namespace tarnwick::testing {

// Small WAV files for tests, written by hand (canonical 44-byte header) and read back with
// libsndfile.
void write_float_wav(const std::filesystem::path& path, std::span<const float> interleaved,
                     uint16_t channels, uint32_t sample_rate);
void write_pcm16_wav(const std::filesystem::path& path, std::span<const int16_t> interleaved,
                     uint16_t channels, uint32_t sample_rate);

struct WavContents {
  int channels = 0;
  int sample_rate = 0;
  int format = 0;  // libsndfile's SF_FORMAT_* bits
  std::vector<int16_t> samples;
};
// Throws when the file cannot be read.
WavContents read_pcm16_wav(const std::filesystem::path& path);

// A sine of `frequency` Hz and `amplitude`, `seconds` long, the same on every channel.
std::vector<float> sine_wave(double frequency, float amplitude, double seconds,
                             uint32_t sample_rate, uint16_t channels = 1);

// Speech spoken by espeak-ng, as 16 kHz mono 16-bit PCM in `folder`. Throws when the tools fail.
std::filesystem::path make_speech_wav(const std::filesystem::path& folder);
// The seconds a 16 kHz mono file such as make_speech_wav's lasts. Throws as read_pcm16_wav does.
double mono_16khz_seconds(const std::filesystem::path& path);

}  // namespace tarnwick::testing
