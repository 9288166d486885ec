#include "app/ui_hooks.h"

#include <memory>
#include <string_view>

#include "base/log.h"
#include "shell/app.h"

namespace tarnwick::ui_hooks {

namespace {

constexpr std::string_view SETTINGS_STORE = "settings.json";

// FIXME: Dock presence comes with the main-window module; until then the window is only shown or
// hidden.
std::expected<void, std::string> set_visible(shell::App& app, std::string_view label,
                                             bool visible) {
  const bool found = app.windows().update(label, [visible](shell::WindowState& window) {
    window.visible = visible;
    if (!visible) window.focused = false;
  });
  if (!found) return std::unexpected("window not found: " + std::string(label));
  return {};
}

void show_main(shell::App& app) {
  app.windows().update("main", [](shell::WindowState& window) {
    window.visible = true;
    window.focused = true;
  });
}

std::optional<nlohmann::json> settings_value(shell::App& app, std::string_view key) {
  auto store = app.stores().get(SETTINGS_STORE);
  if (!store) return std::nullopt;
  return (*store)->get(key);
}

}  // namespace

UiHooks production_ui_hooks() {
  return UiHooks{
      .show_main = show_main,
      .hide_main = [](shell::App& app) { (void)set_visible(app, "main", false); },
      .toggle_main =
          [](shell::App& app) {
            const auto main = app.windows().get("main");
            if (main && main->visible && main->focused) {
              (void)set_visible(app, "main", false);
            } else {
              show_main(app);
            }
          },
      .request_update_check = [](shell::App&) {},
      .onboarding_completed =
          [](shell::App& app) {
            return settings_value(app, "onboardingCompleted") == nlohmann::json(true);
          },
      .onboarding_saved_step = [](shell::App& app) -> std::optional<std::string> {
        auto step = settings_value(app, "onboardingStep");
        if (!step || !step->is_string()) return std::nullopt;
        return step->get<std::string>();
      },
      .show_onboarding_window = [](shell::App&) {},
      .show_whats_new_window_if_needed = [](shell::App&) {},
  };
}

void register_ui_hooks(shell::App& app) {
  if (!app.try_state<UiHooks>()) app.manage(std::make_shared<UiHooks>(production_ui_hooks()));
}

const UiHooks& ui_hooks_of(shell::App& app) {
  register_ui_hooks(app);
  return *app.try_state<UiHooks>();
}

}  // namespace tarnwick::ui_hooks
