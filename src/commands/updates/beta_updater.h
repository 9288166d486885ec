#pragma once

#include "bindings/dispatcher.h"

namespace tarnwick::shell {
class App;
}

namespace tarnwick::commands::updates::beta_updater {

// The beta channel: the beta manifest on the update host, with the updater settings' key.
// Check and download block on the network (run them as tasks); install blocks until the bundle is
// replaced. At most one of them runs at a time; another fails at once.
bindings::CommandOutcome check_beta_update(shell::App& app);
bindings::CommandOutcome download_beta_update(shell::App& app);
bindings::CommandOutcome install_beta_update(shell::App& app);

}  // namespace tarnwick::commands::updates::beta_updater
