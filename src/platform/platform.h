#pragma once

#include <memory>

#include "platform/accessibility.h"
#include "platform/applications.h"
#include "platform/clipboard.h"
#include "platform/key_events.h"
#include "platform/io_registry.h"
#include "platform/keychain.h"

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
};

// The services of this machine.
Platform make_system_platform();

}  // namespace tarnwick::platform
