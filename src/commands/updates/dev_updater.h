#pragma once

#include "bindings/dispatcher.h"

namespace tarnwick::shell {
class App;
}

namespace tarnwick::commands::updates::dev_updater {

// The developer channel: as the beta one, with the developer manifest asked with the signed-in
// account's access token. Only developer builds check it; in other builds the check answers null
// at once and nothing is ever pending.
bindings::CommandOutcome check_dev_update(shell::App& app);
bindings::CommandOutcome download_dev_update(shell::App& app);
bindings::CommandOutcome install_dev_update(shell::App& app);

// The developer build's check: takes the channel's flag, renews the session when due and asks
// the developer manifest with "Authorization: Bearer <token>". Compiled into developer builds
// (and the tests) only.
bindings::CommandOutcome check_dev_update_with_session(shell::App& app);

}  // namespace tarnwick::commands::updates::dev_updater
