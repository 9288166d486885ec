#include "panels/window_panels.h"

#include "base/log.h"
#include "panels/companion_bar.h"
#include "panels/notch_panel.h"
#include "panels/review_panel.h"
#include "panels/window_operations.h"
#include "shell/app.h"

namespace tarnwick::panels {

std::expected<void, std::string> WindowPanels::show(shell::App& app, PanelWindow window) {
  switch (window) {
    case PanelWindow::Overlay:
      return notch_overlay::show_notch_overlay(app);
    case PanelWindow::CompanionBar:
      return bubble::show_companion_on_main(app);
    case PanelWindow::ReviewPanel:
      return review_panel::show_review_panel_on_main(app);
  }
  return {};
}

std::expected<void, std::string> WindowPanels::hide(shell::App& app, PanelWindow window) {
  if (!app.loop().is_current()) {
    // The caller does not wait: a failure found on the main thread is logged there.
    return app.loop().post([&app, window] { hide_logged(app, window); });
  }
  switch (window) {
    case PanelWindow::Overlay:
      return hide_window(app, window_label(window));
    case PanelWindow::CompanionBar:
      bubble::hide_companion_on_main(app);
      break;
    case PanelWindow::ReviewPanel:
      review_panel::hide_review_panel_on_main(app);
      break;
  }
  return {};
}

std::expected<void, std::string> WindowPanels::position(shell::App& app, PanelWindow window) {
  if (window == PanelWindow::Overlay) return notch_overlay::refresh_notch_overlay_on_main(app);
  return {};
}

void WindowPanels::update_companion_visibility(shell::App& app, bool show_dictation_bar,
                                               bool dictation_active, bool force) {
  if (force || (dictation_active && show_dictation_bar)) {
    if (auto shown = show_and_wait(app, PanelWindow::CompanionBar); !shown) {
      log::warn(bubble::LOG_TARGET, "failed to show companion: {}", shown.error());
    }
    return;
  }
  hide_logged(app, PanelWindow::CompanionBar);
}

void WindowPanels::observe_screens(shell::App& app) { notch_overlay::init_workspace_observer(app); }

}  // namespace tarnwick::panels
