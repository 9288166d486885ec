#pragma once

#include <chrono>

namespace tarnwick::shell {
class App;
}

namespace tarnwick::main_window {

// Asks the main window's page for an update check: "app:update-check-requested" is broadcast
// UPDATE_CHECK_DELAY after the first request, and every further request made before then is
// covered by that one event. The delay runs on the app's runtime and clock. Thread-safe.
void request_update_check(shell::App& app);

// Whether a request is waiting for its event.
bool update_check_pending_for_testing(shell::App& app);

inline constexpr std::chrono::milliseconds UPDATE_CHECK_DELAY{750};

}  // namespace tarnwick::main_window
