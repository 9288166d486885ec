#include "panels/panels.h"

#include "base/log.h"
#include "panels/main_thread.h"
#include "panels/window_panels.h"
#include "shell/app.h"

namespace tarnwick::panels {

namespace {

struct PanelNames {
  std::string_view label;
  std::string_view description;  // as the log lines name it
  std::string_view log_target;
};

PanelNames names_of(PanelWindow window) {
  switch (window) {
    case PanelWindow::Overlay:
      return {"notch", "notch overlay", "tarnwick_lib::notch_overlay"};
    case PanelWindow::CompanionBar:
      return {"bubble", "companion", "tarnwick_lib::bubble"};
    case PanelWindow::ReviewPanel:
      return {"review", "review panel", "tarnwick_lib::review_panel"};
  }
  return {"", "", ""};
}

}  // namespace

std::string_view window_label(PanelWindow window) { return names_of(window).label; }

void register_panels(shell::App& app, std::shared_ptr<Panels> panels) {
  if (!app.try_state<Panels>()) app.manage(std::move(panels));
}

Panels& panels_of(shell::App& app) {
  if (auto panels = app.try_state<Panels>()) return *panels;
  register_panels(app, std::make_shared<WindowPanels>());
  return app.state<Panels>();
}

std::expected<void, std::string> show_and_wait(shell::App& app, PanelWindow window) {
  const auto cancelled =
      std::string(names_of(window).description) + " show cancelled before main thread ran";
  auto answer =
      wait_on_main(app, cancelled, [&app, window] { return panels_of(app).show(app, window); });
  if (!answer) return std::unexpected(answer.error());
  return *answer;
}

void hide_logged(shell::App& app, PanelWindow window) {
  if (auto hidden = panels_of(app).hide(app, window); !hidden) {
    const auto names = names_of(window);
    log::warn(names.log_target, "failed to hide {} on main thread: {}", names.description,
              hidden.error());
  }
}

std::expected<void, std::string> refresh_overlay(shell::App& app) {
  auto placed = app.loop().post_and_wait(
      "notch refresh", [&app] { return panels_of(app).position(app, PanelWindow::Overlay); });
  if (!placed) return std::unexpected(placed.error());
  return *placed;
}

}  // namespace tarnwick::panels
