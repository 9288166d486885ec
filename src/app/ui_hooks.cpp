#include "app/ui_hooks.h"

#include <memory>
#include <string_view>

#include "base/log.h"
#include "services/onboarding.h"
#include "services/whats_new/whats_new.h"
#include "shell/app.h"

namespace tarnwick::ui_hooks {

namespace {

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
      .onboarding_completed = services::onboarding::is_completed,
      .onboarding_saved_step = services::onboarding::saved_step,
      .show_onboarding_window = show_onboarding_window,
      .show_whats_new_window_if_needed = show_whats_new_window_if_needed,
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
