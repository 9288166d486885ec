#include "support/wav_files.h"

#include <sndfile.h>

#include <cmath>
#include <cstdlib>
#include <fstream>
#include <numbers>
#include <stdexcept>

namespace tarnwick::testing {

namespace {

void put(std::ofstream& out, uint32_t value, int bytes) {
  for (int i = 0; i < bytes; ++i) out.put(static_cast<char>((value >> (8 * i)) & 0xff));
}

void write_wav(const std::filesystem::path& path, const void* data, std::size_t data_bytes,
               uint16_t format_tag, uint16_t bits, uint16_t channels, uint32_t sample_rate) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  if (!out) throw std::runtime_error("cannot write " + path.string());
  const uint16_t block_align = static_cast<uint16_t>(channels * bits / 8);
  out.write("RIFF", 4);
  put(out, static_cast<uint32_t>(36 + data_bytes), 4);
  out.write("WAVEfmt ", 8);
  put(out, 16, 4);
  put(out, format_tag, 2);
  put(out, channels, 2);
  put(out, sample_rate, 4);
  put(out, sample_rate * block_align, 4);
  put(out, block_align, 2);
  put(out, bits, 2);
  out.write("data", 4);
  put(out, static_cast<uint32_t>(data_bytes), 4);
  out.write(static_cast<const char*>(data), static_cast<std::streamsize>(data_bytes));
}

void run(const std::string& command) {
  if (std::system(command.c_str()) != 0) throw std::runtime_error("failed: " + command);
}

}  // namespace

void write_float_wav(const std::filesystem::path& path, std::span<const float> interleaved,
                     uint16_t channels, uint32_t sample_rate) {
  write_wav(path, interleaved.data(), interleaved.size_bytes(), 3, 32, channels, sample_rate);
}

void write_pcm16_wav(const std::filesystem::path& path, std::span<const int16_t> interleaved,
                     uint16_t channels, uint32_t sample_rate) {
  write_wav(path, interleaved.data(), interleaved.size_bytes(), 1, 16, channels, sample_rate);
}

WavContents read_pcm16_wav(const std::filesystem::path& path) {
  SF_INFO info{};
  SNDFILE* file = sf_open(path.c_str(), SFM_READ, &info);
  if (file == nullptr) throw std::runtime_error(path.string() + ": " + sf_strerror(nullptr));
  WavContents contents{info.channels, info.samplerate, info.format, {}};
  contents.samples.resize(static_cast<std::size_t>(info.frames * info.channels));
  const sf_count_t read = sf_readf_short(file, contents.samples.data(), info.frames);
  sf_close(file);
  contents.samples.resize(static_cast<std::size_t>(read * info.channels));
  return contents;
}

std::vector<float> sine_wave(double frequency, float amplitude, double seconds,
                             uint32_t sample_rate, uint16_t channels) {
  const auto frames = static_cast<std::size_t>(std::llround(seconds * sample_rate));
  std::vector<float> samples;
  samples.reserve(frames * channels);
  for (std::size_t frame = 0; frame < frames; ++frame) {
    const auto value =
        static_cast<float>(amplitude * std::sin(2.0 * std::numbers::pi * frequency *
                                                static_cast<double>(frame) / sample_rate));
    samples.insert(samples.end(), channels, value);
  }
  return samples;
}

std::filesystem::path make_speech_wav(const std::filesystem::path& folder) {
  const auto spoken = folder / "spoken.wav";
  const auto speech = folder / "speech-16k.wav";
  run("espeak-ng -w '" + spoken.string() +
      "' 'Please send the quarterly report to the whole team before Friday afternoon.'");
  run("sox -D '" + spoken.string() + "' -r 16000 -c 1 -b 16 '" + speech.string() + "'");
  return speech;
}

double mono_16khz_seconds(const std::filesystem::path& path) {
  return static_cast<double>(read_pcm16_wav(path).samples.size()) / 16000.0;
}

}  // namespace tarnwick::testing
