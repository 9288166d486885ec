#include "panels/companion_bar.h"

#include <cmath>
#include <span>

#include "base/log.h"
#include "base/try.h"
#include "panels/panel_window.h"
#include "panels/window_operations.h"
#include "shell/app.h"
#include "storage/settings.h"

namespace tarnwick::bubble {

namespace {

using panels::PanelClass;

constexpr panels::PanelWindowNames NAMES{.missing = "Bubble window not found", .noun = "bubble"};

std::expected<void, std::string> move_to(shell::App& app, double x, double y) {
  return panels::set_window_physical_position(app, BUBBLE_LABEL, x, y);
}

std::expected<void, std::string> place(shell::App& app) {
  const auto settings = storage::settings::load_settings(app);
  if (settings.companion_x && settings.companion_y) {
    return move_to(app, std::trunc(*settings.companion_x), std::trunc(*settings.companion_y));
  }
  // Without a primary display the bar keeps its previous place.
  const auto primary = panels::primary_monitor(app);
  if (!primary) return {};
  const auto at = default_companion_position(*primary);
  return move_to(app, static_cast<double>(at.x), static_cast<double>(at.y));
}

// The bar's page reports every move of its window, the app's own placing of it at the saved corner
// included. A report of the place that corner puts the bar at (whole pixels, pulled onto a
// display's work area when no display shows it) is the bar where it was left, not a drag: the saved
// corner stays as it is, so one kept for a display that is not connected now still brings the bar
// back there once it is.
bool stands_at_saved_corner(std::span<const platform::Monitor> monitors,
                            const storage::models::StoredAppSettings& settings,
                            platform::DesktopPoint reported) {
  if (!settings.companion_x || !settings.companion_y) return false;
  const platform::DesktopPoint placed{std::trunc(*settings.companion_x),
                                      std::trunc(*settings.companion_y)};
  return reported == placed ||
         reported == platform::onto_work_area(monitors, placed, BAR_WIDTH, BAR_HEIGHT);
}

// The headless and GTK windows draw no vibrancy layer; the flag still keeps the removal to one
// attempt per process.
void clear_vibrancy_once(shell::App& app) {
  if (companion_state_of(app).vibrancy_cleared.exchange(true)) return;
  (void)app.loop().post([] {});
}

}  // namespace

PixelPoint default_companion_position(const platform::Monitor& primary) {
  const int64_t width = primary.width;
  const int64_t height = primary.height;
  return {primary.x + (width - panels::to_pixels(BAR_WIDTH, primary.scale)) / 2,
          primary.y + height - panels::to_pixels(BAR_RISE, primary.scale)};
}

CompanionState& companion_state_of(shell::App& app) {
  if (!app.try_state<CompanionState>()) app.manage(std::make_shared<CompanionState>());
  return app.state<CompanionState>();
}

std::expected<void, std::string> show_companion_on_main(shell::App& app) {
  if (!app.windows().exists(BUBBLE_LABEL)) {
    return std::unexpected(std::string(NAMES.missing));
  }
  TRY_VOID(place(app));
  TRY_VOID(panels::set_window_size(app, BUBBLE_LABEL, BAR_WIDTH, BAR_HEIGHT));
  (void)panels::set_window_shadow(app, BUBBLE_LABEL, false);
  (void)panels::set_window_always_on_top(app, BUBBLE_LABEL, true);
  clear_vibrancy_once(app);
  if (TRY(panels::ensure_panel(app, PanelClass::Bubble, NAMES))) {
    log::info(LOG_TARGET, "bubble panel configured for all-workspace visibility");
  }
  return panels::bring_panel_front(app, PanelClass::Bubble, "bubble");
}

void hide_companion_on_main(shell::App& app) {
  panels::hide_panel_or_window(app, PanelClass::Bubble);
}

std::expected<void, std::string> update_companion_position(shell::App& app, double x, double y) {
  const auto monitors = panels::available_monitors(app);
  auto settings = storage::settings::load_settings(app);
  if (stands_at_saved_corner(monitors, settings, {x, y})) return {};
  const auto corner = platform::onto_work_area(monitors, {x, y}, BAR_WIDTH, BAR_HEIGHT);
  settings.companion_x = corner.x;
  settings.companion_y = corner.y;
  if (auto saved = storage::settings::save_settings(app, settings); !saved) {
    return std::unexpected(saved.error().display());
  }
  return {};
}

}  // namespace tarnwick::bubble
