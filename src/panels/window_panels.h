#pragma once

#include "panels/panels.h"

namespace tarnwick::panels {

// The overlay as its non-activating panel, placed behind the notch or floating; the companion bar
// and the review panel as their own non-activating panels.
class WindowPanels final : public Panels {
 public:
  std::expected<void, std::string> show(shell::App& app, PanelWindow window) override;
  std::expected<void, std::string> hide(shell::App& app, PanelWindow window) override;
  std::expected<void, std::string> position(shell::App& app, PanelWindow window) override;
  void update_companion_visibility(shell::App& app, bool show_dictation_bar, bool dictation_active,
                                   bool force) override;
  void observe_screens(shell::App& app) override;
};

}  // namespace tarnwick::panels
