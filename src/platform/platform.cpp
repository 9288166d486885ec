#include "platform/platform.h"

#include <cstdlib>

#include "platform/audio_input_portaudio.h"
#include "platform/audio_input_wav_fed.h"
#include "platform/keychain_secret_service.h"
#include "platform/microphone_permission_stand_in.h"
#include "platform/opener_recording.h"
#include "platform/opener_xdg.h"
#include "runtime/clock.h"

namespace tarnwick::platform {

namespace {

// A machine without a microphone (a server, CI, a container) records from the WAV-fed stand-in,
// which headless runs drive.
std::shared_ptr<AudioHost> make_audio_input() {
  auto sound_devices = std::make_shared<PortAudioHost>();
  if (sound_devices->default_input_device()) return sound_devices;
  return std::make_shared<WavFedAudioHost>(
      std::shared_ptr<runtime::Clock>(&runtime::system_clock(), [](runtime::Clock*) {}));
}

// Without a desktop session there is nothing to open a URL in; the request is only remembered.
std::shared_ptr<Opener> make_opener() {
  if (std::getenv("DISPLAY") != nullptr || std::getenv("WAYLAND_DISPLAY") != nullptr) {
    return std::make_shared<XdgOpener>();
  }
  return std::make_shared<RecordingOpener>();
}

}  // namespace

Platform make_system_platform() {
  Platform platform;
  platform.keychain = std::make_shared<SecretServiceKeychain>();
  // Linux asks no permission for the microphone; the stand-in answers "authorized" until a
  // headless run says otherwise.
  platform.microphone_permission = std::make_shared<StandInMicrophonePermission>();
  platform.audio_input = make_audio_input();
  platform.opener = make_opener();
  return platform;
}

}  // namespace tarnwick::platform
