#pragma once

#include <nlohmann/json.hpp>
#include <optional>
#include <string>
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

// What the wizard page resumes from.
struct OnboardingState {
  bool completed = false;
  std::optional<std::string> step;
};

enum class MicPermission { Granted, Denied, NotDetermined };

struct PermissionStatus {
  MicPermission mic = MicPermission::NotDetermined;
  bool accessibility = false;
};

nlohmann::ordered_json to_json(const OnboardingState& state);
nlohmann::ordered_json to_json(const PermissionStatus& status);

// Makes sure a device without an account has a session for the hosted services: signs in
// anonymously when no usable session is saved. A real account's session is never touched, and an
// anonymous one is replaced only with `force` and when its token is due. Emits nothing. Blocks on
// the keychain and the network; run from tasks. Takes no lock: a renewal saving its own anonymous
// session meanwhile may be overwritten, or overwrite this one.
error::AppResult<void> ensure_anonymous_session(shell::App& app, bool force);

// Links this device to the signed-in account (POST "/v1/auth/link" with the device hash, as an
// authenticated request) on a task of its own and returns at once. Nothing is sent when the saved
// session is anonymous or gone by then, or when the device hash is unavailable. A failure of the
// request is only logged, as the warning "device link after sign-in failed: <text>"; nothing
// waits for the outcome.
void link_device_in_background(shell::App& app);

// Finishes the setup wizard: marks it completed, seeds the last seen version unless an older one
// is stored (then the release notes of the versions in between open), closes the wizard and shows
// the main window, on Settings when `open_settings`. A failure to store leaves the wizard open and
// is logged. Main thread.
std::expected<void, std::string> finish_onboarding(shell::App& app, bool open_settings);

// Forgets the wizard's progress and the last seen version, then opens the wizard again. Main
// thread.
error::AppResult<void> reset_onboarding(shell::App& app);

// `ensure_anonymous_session` {force}; the wizard's commands: `get_onboarding_state`,
// `set_onboarding_step` {step}, `finish_onboarding` {openSettings}, `reset_onboarding`,
// `get_permission_status`, `request_mic_permission`, `open_privacy_settings` {pane}.
void register_commands(bindings::CommandTable& table);

}  // namespace tarnwick::commands::onboarding
