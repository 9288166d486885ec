/*
 * Builds the default UI hooks and keeps one copy in the app's managed state. ui_hooks_of registers
 * that copy on first use, so callers never see a missing entry. The onboarding hooks read
 * "settings.json" from the app's stores.
 */
#include "app/ui_hooks.h"

#include <memory>
#include <string_view>

#include "main_window/main_window.h"
#include "main_window/update_check_request.h"
#include "shell/app.h"

namespace tarnwick::ui_hooks {

namespace {

constexpr std::string_view SETTINGS_STORE = "settings.json";

std::optional<nlohmann::json> settings_value(shell::App& app, std::string_view key) {
  auto store = app.stores().get(SETTINGS_STORE);
  // Without the store, onboarding counts as not completed and no step is saved.
  if (!store) return std::nullopt;
  return (*store)->get(key);
}

}  // namespace

UiHooks production_ui_hooks() {
  return UiHooks{
      .show_main = main_window::show_main,
      .hide_main = main_window::hide_main,
      .toggle_main = main_window::toggle_main,
      .request_update_check = main_window::request_update_check,
      .onboarding_completed =
          [](shell::App& app) {
            // Only a JSON true counts as completed; the string "true" or the number 1 do not.
            return settings_value(app, "onboardingCompleted") == nlohmann::json(true);
          },
      .onboarding_saved_step = [](shell::App& app) -> std::optional<std::string> {
        auto step = settings_value(app, "onboardingStep");
        // A saved step that is not a JSON string counts as no step.
        if (!step || !step->is_string()) return std::nullopt;
        return step->get<std::string>();
      },
      .show_onboarding_window = [](shell::App&) {},
      .show_whats_new_window_if_needed = [](shell::App&) {},
  };
}

void register_ui_hooks(shell::App& app) {
  // A UiHooks already in the state is kept, so hooks managed before this call take precedence over
  // these defaults.
  if (!app.try_state<UiHooks>()) app.manage(std::make_shared<UiHooks>(production_ui_hooks()));
}

const UiHooks& ui_hooks_of(shell::App& app) {
  register_ui_hooks(app);
  return *app.try_state<UiHooks>();
}

}  // namespace tarnwick::ui_hooks
