#include "platform/platform.h"

#include "platform/keychain_secret_service.h"

namespace tarnwick::platform {

Platform make_system_platform() {
  Platform platform;
  platform.keychain = std::make_shared<SecretServiceKeychain>();
  return platform;
}

}  // namespace tarnwick::platform
