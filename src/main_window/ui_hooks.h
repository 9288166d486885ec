#pragma once

#include <expected>
#include <functional>
#include <optional>
#include <string>

namespace tarnwick::shell {
class App;
}

namespace tarnwick::ui_hooks {

// The operations of the main window and the onboarding that start-up, the tray and the orderly
// quit call (the overlay and the panels are reached through panels::Panels). Registered once in the
// app's state registry (`app.manage`), by `register_ui_hooks`; tests register recording fakes
// instead, and the modules behind each member take their place as they join the build. Every member
// is set. Immutable once registered; "main thread" marks the members that must be called there.
struct UiHooks {
  // Main window (main_window::show_main, hide_main, toggle_main, request_update_check).
  std::function<void(shell::App&)> show_main;
  std::function<void(shell::App&)> hide_main;
  std::function<void(shell::App&)> toggle_main;
  std::function<void(shell::App&)> request_update_check;

  // Onboarding: whether the setup wizard was completed (services::onboarding::is_completed).
  std::function<bool(shell::App&)> onboarding_completed;
  // Onboarding: the setup step saved last, if any (services::onboarding::saved_step).
  std::function<std::optional<std::string>(shell::App&)> onboarding_saved_step;
  // Onboarding: opens the setup wizard (services::onboarding::show_onboarding_window). Main thread.
  std::function<void(shell::App&)> show_onboarding_window;
  // Release notes: opens them when this version's are due and unseen
  // (services::whats_new::show_whats_new_window_if_needed). Main thread.
  std::function<void(shell::App&)> show_whats_new_window_if_needed;
};

// The hooks this build has: the main window's own control; the setup wizard and the release notes
// open their windows (a failure is logged); the screen observers are not part of this build.
UiHooks production_ui_hooks();

// The setup wizard is due when setup is not completed and either a setup step was saved or no
// real account is signed in. Reads the registered hooks and the saved session; any thread.
bool setup_wizard_due(shell::App& app);

// Registers the production hooks unless hooks are registered already.
void register_ui_hooks(shell::App& app);

// The registered hooks; the production ones when none were registered.
const UiHooks& ui_hooks_of(shell::App& app);

}  // namespace tarnwick::ui_hooks
