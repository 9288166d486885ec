#include "platform/platform.h"

#include "platform/io_registry_machine_id.h"
#include "platform/keychain_secret_service.h"

namespace tarnwick::platform {

Platform make_system_platform() {
  Platform platform;
  platform.keychain = std::make_shared<SecretServiceKeychain>();
  platform.io_registry = std::make_shared<MachineIdIoRegistry>();
  return platform;
}

}  // namespace tarnwick::platform
