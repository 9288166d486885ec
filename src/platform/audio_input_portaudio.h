#pragma once

#include "platform/audio_input.h"

namespace tarnwick::platform {

// The machine's sound devices through PortAudio. Every device is offered in 32-bit float (PortAudio
// converts), with at most two channels. PortAudio reads the device list once, when the host is
// made. Thread-safe; one per process.
class PortAudioHost final : public AudioHost {
 public:
  PortAudioHost();
  PortAudioHost(const PortAudioHost&) = delete;
  PortAudioHost& operator=(const PortAudioHost&) = delete;
  ~PortAudioHost() override;

  std::expected<std::vector<std::shared_ptr<AudioDevice>>, std::string> devices() override;
  std::shared_ptr<AudioDevice> default_input_device() override;

 private:
  int initialised_;  // PortAudio's answer to Pa_Initialize: paNoError (0) when usable
};

}  // namespace tarnwick::platform
