#pragma once

#include <memory>

#include "platform/keychain.h"

namespace tarnwick::platform {

// The operating-system services the app calls, chosen once at start-up. Callers see only the
// interfaces; tests hand in stand-ins.
struct Platform {
  std::shared_ptr<Keychain> keychain;
};

// The services of this machine.
Platform make_system_platform();

}  // namespace tarnwick::platform
