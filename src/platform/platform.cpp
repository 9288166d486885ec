#include "platform/platform.h"

#include "platform/accessibility_stand_in.h"
#include "platform/applications_stand_in.h"
#include "platform/clipboard_in_memory.h"
#include "platform/key_events_stand_in.h"
#include "platform/io_registry_machine_id.h"
#include "platform/keychain_secret_service.h"

namespace tarnwick::platform {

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
  return platform;
}

}  // namespace tarnwick::platform
