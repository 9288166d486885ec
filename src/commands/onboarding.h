#pragma once

#include "error.h"

namespace tarnwick::bindings {
class CommandTable;
}
namespace tarnwick::shell {
class App;
}

namespace tarnwick::commands::onboarding {

// Makes sure a device without an account has a session for the hosted services: signs in
// anonymously when no usable session is saved. A real account's session is never touched, and an
// anonymous one is replaced only with `force` and when its token is due. Emits nothing. Blocks on
// the keychain and the network; run from tasks. Takes no lock: a renewal saving its own anonymous
// session meanwhile may be overwritten, or overwrite this one.
error::AppResult<void> ensure_anonymous_session(shell::App& app, bool force);

// `ensure_anonymous_session` {force}.
void register_commands(bindings::CommandTable& table);

}  // namespace tarnwick::commands::onboarding
