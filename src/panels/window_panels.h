#pragma once

#include "panels/panels.h"

namespace tarnwick::panels {

// The panels as plain windows of the shell: shown and hidden in place.
// FIXME: placement, the non-activating panel behaviour and the overlay's screen observers come
// with the overlay and panel modules.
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
