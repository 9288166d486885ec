#include "panels/window_panels.h"

#include "panels/notch_panel.h"
#include "shell/app.h"

namespace tarnwick::panels {

namespace {

std::string not_found(PanelWindow window) {
  switch (window) {
    case PanelWindow::CompanionBar:
      return "Bubble window not found";
    case PanelWindow::ReviewPanel:
      return "Review window not found";
    case PanelWindow::Overlay:
      break;
  }
  return "window not found: " + std::string(window_label(window));
}

std::expected<void, std::string> set_visible(shell::App& app, PanelWindow window, bool visible) {
  const bool found = app.windows().update(window_label(window), [visible](shell::WindowState& w) {
    w.visible = visible;
    if (!visible) w.focused = false;
  });
  if (!found) return std::unexpected(not_found(window));
  return {};
}

}  // namespace

std::expected<void, std::string> WindowPanels::show(shell::App& app, PanelWindow window) {
  if (window == PanelWindow::Overlay) return notch_overlay::show_notch_overlay(app);
  return set_visible(app, window, true);
}

std::expected<void, std::string> WindowPanels::hide(shell::App& app, PanelWindow window) {
  if (app.loop().is_current()) return set_visible(app, window, false);
  // The caller does not wait: a failure found on the main thread is logged there.
  return app.loop().post([&app, window] { hide_logged(app, window); });
}

std::expected<void, std::string> WindowPanels::position(shell::App& app, PanelWindow window) {
  if (window == PanelWindow::Overlay) return notch_overlay::refresh_notch_overlay_on_main(app);
  return {};
}

// FIXME: the companion bar follows the dictation once it is placed as its own panel; until then
// its visibility is left as it is.
void WindowPanels::update_companion_visibility(shell::App&, bool, bool, bool) {}

void WindowPanels::observe_screens(shell::App& app) { notch_overlay::init_workspace_observer(app); }

}  // namespace tarnwick::panels
