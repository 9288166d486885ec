#pragma once

#include <memory>

#include "platform/accessibility.h"
#include "platform/applications.h"
#include "platform/audio_input.h"
#include "platform/clipboard.h"
#include "platform/dock.h"
#include "platform/install_location.h"
#include "platform/io_registry.h"
#include "platform/key_events.h"
#include "platform/keychain.h"
#include "platform/microphone_permission.h"
#include "platform/opener.h"
#include "platform/privacy_settings.h"
#include "platform/screens.h"
#include "platform/spaces.h"

namespace tarnwick::platform {

// The operating-system services the app calls, chosen once at start-up. Callers see only the
// interfaces; tests hand in stand-ins.
struct Platform {
  std::shared_ptr<Keychain> keychain;
  std::shared_ptr<Accessibility> accessibility;
  std::shared_ptr<Applications> applications;
  std::shared_ptr<KeyEvents> key_events;
  std::shared_ptr<Clipboard> clipboard;
  std::shared_ptr<IoRegistry> io_registry;
  std::shared_ptr<MicrophonePermission> microphone_permission;
  std::shared_ptr<AudioHost> audio_input;
  std::shared_ptr<Opener> opener;
  std::shared_ptr<PrivacySettings> privacy_settings;
  // Where updates are installed; none where the program cannot update itself.
  std::shared_ptr<InstallLocation> install_location;
  std::shared_ptr<Screens> screens;
  std::shared_ptr<Spaces> spaces;
  std::shared_ptr<Dock> dock;
};

// The services of this machine.
Platform make_system_platform();

}  // namespace tarnwick::platform
