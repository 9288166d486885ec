#pragma once

#include <cstdint>
#include <expected>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace tarnwick::platform {

// The sample types an audio input device may report. Streams are only built in F32, I16 or U16.
enum class SampleFormat { I8, I16, I32, I64, U8, U16, U32, U64, F32, F64 };

// "I16", "F32", ...: the name used in messages.
std::string_view sample_format_name(SampleFormat format);

// A device's default input configuration.
struct InputConfig {
  uint16_t channels = 1;
  uint32_t sample_rate = 48000;
  SampleFormat sample_format = SampleFormat::F32;
};

// One buffer of interleaved samples, in the format the stream was built with.
using InputSamples =
    std::variant<std::span<const float>, std::span<const int16_t>, std::span<const uint16_t>>;

// Called on the platform's audio thread for every buffer.
using InputDataCallback = std::function<void(const InputSamples& samples)>;
// Called on the platform's audio thread when the stream fails (for example the device went away).
using InputErrorCallback = std::function<void(const std::string& message)>;

// A running or paused input stream. Destroying it stops it: no callback runs once the destructor
// has returned.
class InputStream {
 public:
  virtual ~InputStream() = default;
  [[nodiscard]] virtual std::expected<void, std::string> play() = 0;
  // Once it returns, no data callback is running or will run until the next play().
  [[nodiscard]] virtual std::expected<void, std::string> pause() = 0;
};

// One audio device. Thread-safe.
class AudioDevice {
 public:
  virtual ~AudioDevice() = default;
  [[nodiscard]] virtual std::expected<std::string, std::string> name() const = 0;
  virtual bool supports_input() const = 0;
  [[nodiscard]] virtual std::expected<InputConfig, std::string> default_input_config() const = 0;
  // REQUIRES: `format` is F32, I16 or U16. The stream starts paused.
  [[nodiscard]] virtual std::expected<std::unique_ptr<InputStream>, std::string> build_input_stream(
      uint16_t channels, uint32_t sample_rate, SampleFormat format, InputDataCallback on_data,
      InputErrorCallback on_error) = 0;
};

// The machine's audio devices: the stand-in for the audio input library over Core Audio.
// Thread-safe.
class AudioHost {
 public:
  virtual ~AudioHost() = default;
  // Every device, input or not, in the host's order.
  [[nodiscard]] virtual std::expected<std::vector<std::shared_ptr<AudioDevice>>, std::string>
  devices() = 0;
  // The system's default input device; null when there is none.
  virtual std::shared_ptr<AudioDevice> default_input_device() = 0;
};

}  // namespace tarnwick::platform
