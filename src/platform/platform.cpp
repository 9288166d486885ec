#include "platform/platform.h"

#include <cstdlib>
#include <string>

#include "platform/accessibility_stand_in.h"
#include "platform/app_bundle.h"
#include "platform/applications_stand_in.h"
#include "platform/audio_input_portaudio.h"
#include "platform/audio_input_wav_fed.h"
#include "platform/clipboard_in_memory.h"
#include "platform/dock_stand_in.h"
#include "platform/io_registry_machine_id.h"
#include "platform/key_events_stand_in.h"
#include "platform/keychain_secret_service.h"
#include "platform/microphone_permission_stand_in.h"
#include "platform/opener_recording.h"
#include "platform/opener_xdg.h"
#include "platform/privacy_settings_desktop.h"
#include "platform/privacy_settings_recording.h"
#include "platform/screens_stand_in.h"
#include "platform/spaces_stand_in.h"
#include "runtime/clock.h"

namespace tarnwick::platform {

namespace {

// A machine without a microphone (a server, CI, a container) records from the WAV-fed stand-in,
// which headless runs drive.
std::shared_ptr<AudioHost> make_audio_input(std::shared_ptr<runtime::Clock> clock) {
  auto sound_devices = std::make_shared<PortAudioHost>();
  if (sound_devices->default_input_device()) return sound_devices;
  return std::make_shared<WavFedAudioHost>(std::move(clock));
}

// Without a desktop session there is nothing to open a URL in; the request is only remembered.
std::shared_ptr<Opener> make_opener() {
  if (std::getenv("DISPLAY") != nullptr || std::getenv("WAYLAND_DISPLAY") != nullptr) {
    return std::make_shared<XdgOpener>();
  }
  return std::make_shared<RecordingOpener>();
}

std::string environment_text(const char* name) {
  const char* value = std::getenv(name);
  return value != nullptr ? value : "";
}

// The desktop's own settings programs; without a desktop the request is only remembered.
std::shared_ptr<PrivacySettings> make_privacy_settings() {
  if (std::getenv("DISPLAY") != nullptr || std::getenv("WAYLAND_DISPLAY") != nullptr) {
    return std::make_shared<DesktopPrivacySettings>(environment_text("XDG_CURRENT_DESKTOP"),
                                                    environment_text("PATH"));
  }
  return std::make_shared<RecordingPrivacySettings>();
}

}  // namespace

Platform make_system_platform() {
  Platform platform;
  platform.keychain = std::make_shared<SecretServiceKeychain>();
  // Linux has no Accessibility API, workspace or key-event tap the app could use, and the headless
  // shell no clipboard: in-process stand-ins behave as those services do and are driven through
  // the headless control verbs.
  auto clock = std::shared_ptr<runtime::Clock>(&runtime::system_clock(), [](runtime::Clock*) {});
  platform.accessibility = std::make_shared<StandInAccessibility>();
  platform.applications = std::make_shared<StandInApplications>(clock);
  platform.key_events = std::make_shared<StandInKeyEvents>(clock);
  platform.clipboard = std::make_shared<InMemoryClipboard>();
  platform.io_registry = std::make_shared<MachineIdIoRegistry>();
  // Linux asks no permission for the microphone; the stand-in answers "authorized" until a
  // headless run says otherwise.
  platform.microphone_permission = std::make_shared<StandInMicrophonePermission>();
  platform.audio_input = make_audio_input(clock);
  platform.opener = make_opener();
  platform.privacy_settings = make_privacy_settings();
  // No system prompt for administrator rights here: a bundle the user cannot write stays as is.
  platform.install_location =
      std::make_shared<InstallLocation>(running_bundle(), std::make_shared<StandInAdminRights>());
  // The headless shell has no displays and Linux no window-server spaces: stand-ins that headless
  // runs drive through "screens.set" and "space.change".
  platform.screens = std::make_shared<StandInScreens>();
  platform.spaces = std::make_shared<StandInSpaces>();
  // Linux has no Dock: the stand-in keeps the policy the app asked for.
  platform.dock = std::make_shared<StandInDock>();
  return platform;
}

}  // namespace tarnwick::platform
