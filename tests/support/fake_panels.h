#pragma once

#include <expected>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "panels/panels.h"

namespace tarnwick::testing {

// Panels that hand every call to the test: `on_call` hears the operation ("show", "hide",
// "position", "update_companion_visibility", "observe_screens"), the window and, for the companion
// update, whether the bar was asked to show; its answer is the operation's result.
class FakePanels final : public panels::Panels {
 public:
  using Listener = std::function<std::expected<void, std::string>(
      shell::App&, std::string_view operation, panels::PanelWindow window, bool showing)>;

  explicit FakePanels(Listener on_call) : on_call_(std::move(on_call)) {}

  std::expected<void, std::string> show(shell::App& app, panels::PanelWindow window) override {
    return on_call_(app, "show", window, true);
  }
  std::expected<void, std::string> hide(shell::App& app, panels::PanelWindow window) override {
    return on_call_(app, "hide", window, false);
  }
  std::expected<void, std::string> position(shell::App& app, panels::PanelWindow window) override {
    return on_call_(app, "position", window, false);
  }
  void update_companion_visibility(shell::App& app, bool show_dictation_bar, bool dictation_active,
                                   bool force) override {
    (void)on_call_(app, "update_companion_visibility", panels::PanelWindow::CompanionBar,
                   force || (dictation_active && show_dictation_bar));
  }
  void observe_screens(shell::App& app) override {
    (void)on_call_(app, "observe_screens", panels::PanelWindow::Overlay, false);
  }

 private:
  Listener on_call_;
};

}  // namespace tarnwick::testing
