#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/audio_input.h"
#include "runtime/clock.h"

namespace tarnwick::platform {

// A microphone stand-in for tests and headless runs. Its streams deliver 10 ms buffers paced by
// the clock: first the samples of the file given to `feed` (taken by the next stream that is
// built), then silence. Tests change what the devices look like and inject the failures of a
// real machine: other formats, no device, a device list or stream that fails, a device that is
// slow to open or that goes away mid-recording. Thread-safe.
class WavFedAudioHost final : public AudioHost {
 public:
  static constexpr const char* DEFAULT_DEVICE_NAME = "WAV-fed microphone";
  static constexpr const char* DEVICE_GONE =
      "The requested device is no longer available. For example, it has been unplugged.";

  struct Device {
    std::string name;
    bool input = true;
  };
  enum class Operation { DeviceList, InputConfig, BuildStream, PlayStream };

  // `clock` paces the streams and the open delay.
  explicit WavFedAudioHost(std::shared_ptr<runtime::Clock> clock);
  ~WavFedAudioHost() override;

  std::expected<std::vector<std::shared_ptr<AudioDevice>>, std::string> devices() override;
  std::shared_ptr<AudioDevice> default_input_device() override;

  // Reads the whole file now; the next stream built plays it. Fails with the reader's text.
  [[nodiscard]] std::expected<void, std::string> feed(const std::filesystem::path& wav);
  // Replaces the devices (one input device, the default, at first). `default_name` names the
  // default input device; nullopt means the machine has none.
  void set_devices(std::vector<Device> devices, std::optional<std::string> default_name);
  // What every device reports as its default input configuration. Without it: the fed file's
  // channels and rate in F32, or 48 kHz mono F32. A fed file is delivered as it is, whatever the
  // configuration says.
  void set_input_config(std::optional<InputConfig> config);
  // Makes `operation` fail with `message` until cleared with nullopt.
  void fail(Operation operation, std::optional<std::string> message);
  // How long building a stream takes, measured on the clock.
  void set_open_delay(runtime::Clock::Duration delay);
  // Streams report DEVICE_GONE and deliver nothing more once they have delivered this much.
  void set_disappear_after(std::optional<runtime::Clock::Duration> delivered);

  // Frames delivered by every stream so far.
  uint64_t delivered_frames() const;
  // Waits (real time, at most `timeout`) until `frames` have been delivered in all.
  bool wait_for_delivered(uint64_t frames,
                          std::chrono::milliseconds timeout = std::chrono::seconds(20)) const;

  // Shared with the devices and streams the host made, which may outlive it.
  struct State;

 private:
  std::shared_ptr<State> state_;
};

}  // namespace tarnwick::platform
