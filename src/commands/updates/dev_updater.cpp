#include "commands/updates/dev_updater.h"

#include "commands/updates/dev_names.h"
#include "shell/app.h"

namespace tarnwick::commands::updates::dev_updater {

bindings::CommandOutcome check_dev_update(shell::App& app) {
#ifdef TARNWICK_DEV_BUILD
  return check_dev_update_with_session(app);
#else
  (void)app;  // a stable build touches neither the flag, the session nor the network
  return nullptr;
#endif
}

bindings::CommandOutcome download_dev_update(shell::App& app) {
  return download_update(app, update_channels(app).dev, DEV_NAMES);
}

bindings::CommandOutcome install_dev_update(shell::App& app) {
  return install_update(app, update_channels(app).dev, DEV_NAMES);
}

}  // namespace tarnwick::commands::updates::dev_updater
