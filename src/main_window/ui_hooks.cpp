#include "main_window/ui_hooks.h"

#include <memory>
#include <string_view>

#include "auth/session.h"
#include "base/log.h"
#include "main_window/main_window.h"
#include "main_window/update_check_request.h"
#include "services/onboarding.h"
#include "services/whats_new/whats_new.h"
#include "shell/app.h"

namespace tarnwick::ui_hooks {

namespace {

void show_onboarding_window(shell::App& app) {
  if (auto shown = services::onboarding::show_onboarding_window(app); !shown) {
    log::warn(log::LIB, "failed to show onboarding window: {}", shown.error());
  }
}

void show_whats_new_window_if_needed(shell::App& app) {
  if (auto shown = services::whats_new::show_whats_new_window_if_needed(app); !shown) {
    log::warn(log::LIB, "failed to show what's-new window: {}", shown.error());
  }
}

}  // namespace

UiHooks production_ui_hooks() {
  return UiHooks{
      .show_main = main_window::show_main,
      .hide_main = main_window::hide_main,
      .toggle_main = main_window::toggle_main,
      .request_update_check = main_window::request_update_check,
      .onboarding_completed = services::onboarding::is_completed,
      .onboarding_saved_step = services::onboarding::saved_step,
      .show_onboarding_window = show_onboarding_window,
      .show_whats_new_window_if_needed = show_whats_new_window_if_needed,
  };
}

bool setup_wizard_due(shell::App& app) {
  const auto& hooks = ui_hooks_of(app);
  const bool completed = hooks.onboarding_completed(app);
  const bool real_account = auth::session::has_non_anonymous_session(app);
  const bool step_saved = hooks.onboarding_saved_step(app).has_value();
  return !completed && (step_saved || !real_account);
}

void register_ui_hooks(shell::App& app) {
  if (!app.try_state<UiHooks>()) app.manage(std::make_shared<UiHooks>(production_ui_hooks()));
}

const UiHooks& ui_hooks_of(shell::App& app) {
  register_ui_hooks(app);
  return *app.try_state<UiHooks>();
}

}  // namespace tarnwick::ui_hooks
