#pragma once

#include <string_view>

#include "base/error.h"

namespace tarnwick::bindings {
class CommandTable;
}
namespace tarnwick::shell {
class App;
}

namespace tarnwick::commands::onboarding {

inline constexpr std::string_view LOG_TARGET = "tarnwick_lib::commands::onboarding";

// Makes sure a device without an account has a session for the hosted services: signs in
// anonymously when no usable session is saved. A real account's session is never touched, and an
// anonymous one is replaced only with `force` and when its token is due. Emits nothing. Blocks on
// the keychain and the network; run from tasks. Takes no lock: a renewal saving its own anonymous
// session meanwhile may be overwritten, or overwrite this one.
error::AppResult<void> ensure_anonymous_session(shell::App& app, bool force);

// Links this device to the signed-in account (POST "/v1/auth/link" with the device hash, as an
// authenticated request) on a task of its own and returns at once. A failure is only logged, as
// the warning "device link after sign-in failed: <text>"; nothing waits for the outcome.
void link_device_in_background(shell::App& app);

// `ensure_anonymous_session` {force}.
void register_commands(bindings::CommandTable& table);

}  // namespace tarnwick::commands::onboarding
