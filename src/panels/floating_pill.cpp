/*
 * Shows the notch overlay window as a floating pill and keeps, for each display, where the pill
 * was dropped as an offset in points from that display's work area. show_floating_overlay sizes
 * the window and takes the display it is on, else the primary one. It then puts the pill at the
 * saved offset or the bottom centre, clamps it into the work area, converts the window to a panel,
 * shows it, and stores and emits a placement payload. Drags come back through
 * update_floating_overlay_position, which runs save_position on the main thread to turn pixels
 * back into an offset and snap the window. The click-through flag sits in the shared overlay
 * state, so the next show uses it.
 */
#include "panels/floating_pill.h"

#include <algorithm>
#include <cmath>
#include <optional>

#include "base/event_names.h"
#include "base/log.h"
#include "panels/main_thread.h"
#include "panels/notch_panel.h"
#include "panels/overlay_state.h"
#include "panels/window_operations.h"
#include "shell/app.h"
#include "storage/settings.h"

namespace tarnwick::notch_overlay {

namespace {

using platform::Monitor;

// Where the pill lands without any known display: centred on the width the window was declared
// with, just under the top.
constexpr double NO_DISPLAY_WIDTH = 220;
// Physical pixels. The declared width is subtracted in pixels too: a primary work area 1920 wide
// at x 0 puts the left edge at trunc((1920 - 220) / 2) = 850, with the top 12 pixels under the
// work area's top.
constexpr double NO_DISPLAY_TOP = 12;

// The pill's size in physical pixels on one display.
struct PillSize {
  double width;
  double height;
};

// Rounds each side half away from zero. At scale 1.5 the 233 by 52 point pill becomes 350 by 78,
// since 349.5 rounds up to 350.
PillSize pill_pixels(double scale) {
  return {std::round(PILL_WIDTH * scale), std::round(PILL_HEIGHT * scale)};
}

// A desktop position in physical pixels. Equality lets save_position compare two truncated spots.
struct Point {
  double x;
  double y;
  bool operator==(const Point&) const = default;
};

// Keeps the top-left corner where the whole pill fits in the work area. The room is floored at
// zero, so on a work area smaller than the pill both bounds fall on the work area's corner and
// std::clamp never gets an upper bound below the lower one. Example: work x 0, width 1920, a 350
// pixel pill asked for at x 1700 lands at x 1570.
Point clamp_to_work_area(const Monitor& display, PillSize pill, Point at) {
  const auto& work = display.work_area;
  const double room_x = std::max(static_cast<double>(work.width) - pill.width, 0.0);
  const double room_y = std::max(static_cast<double>(work.height) - pill.height, 0.0);
  return {std::clamp(at.x, static_cast<double>(work.x), work.x + room_x),
          std::clamp(at.y, static_cast<double>(work.y), work.y + room_y)};
}

// A saved offset counts in points from the display's work area.
Point at_offset(const Monitor& display, const storage::models::FloatingOverlayPosition& offset) {
  // In doubles: a work area above or left of the desktop's origin has a negative corner, which
  // its unsigned size would otherwise wrap around.
  return {static_cast<double>(display.work_area.x) + offset.x * display.scale,
          static_cast<double>(display.work_area.y) + offset.y * display.scale};
}

// Truncation goes toward zero, so -3.7 becomes -3, not -4.
Point truncated(Point at) { return {std::trunc(at.x), std::trunc(at.y)}; }

// A failed move is ignored; callers go on as if the window had moved.
void move_truncated(shell::App& app, Point at) {
  const auto pixel = truncated(at);
  (void)panels::set_window_physical_position(app, NOTCH_LABEL, pixel.x, pixel.y);
}

// Takes the notch fields from a computed placement when there is one, then forces behind_notch to
// false, so the floating payload never claims the behind-notch mode even on a display with a
// notch.
NotchPlacementPayload floating_form(const std::optional<NotchPlacement>& notch) {
  NotchPlacementPayload payload;
  if (notch) {
    payload = notch_form(*notch);
  }
  payload.behind_notch = false;
  return payload;
}

// Starts from the bottom centre of the work area, with the pill's bottom on the work area's bottom
// edge. Example: work area (0,25) sized 1920x1055 at scale 1, pill 233x52: x = (1920 - 233) / 2 =
// 843.5, y = 25 + 1055 - 52 = 1028. The window moves to (843,1028), while the payload keeps 843.5.
NotchPlacementPayload place_on_display(shell::App& app, const Monitor& display,
                                       const std::optional<NotchPlacement>& notch) {
  const auto id = display_identifier(display);
  const auto pill = pill_pixels(display.scale);
  const auto settings = storage::settings::load_settings(app);
  const auto saved = settings.floating_overlay_positions.find(id);
  const bool has_saved = saved != settings.floating_overlay_positions.end();
  const auto& work = display.work_area;
  Point at{static_cast<double>(work.x) + (static_cast<double>(work.width) - pill.width) / 2,
           static_cast<double>(work.y) + static_cast<double>(work.height) - pill.height};
  // A saved offset for this display replaces the default; both are clamped afterwards, so an
  // offset saved for a larger work area still lands inside this one.
  if (has_saved) at = at_offset(display, saved->second);
  at = clamp_to_work_area(display, pill, at);
  move_truncated(app, at);
  log::info(LOG_TARGET,
            "floating overlay placed: display=\"{}\" scale={:.1f} work=({},{},{}x{}) "
            "pos=({:.0f},{:.0f}) saved={}",
            id, display.scale, work.x, work.y, work.width, work.height, at.x, at.y, has_saved);
  // The payload reports the pill and work area in this display's physical pixels and overrides any
  // notch sizes taken from the placement.
  auto payload = floating_form(notch);
  payload.panel_width = pill.width;
  payload.panel_height = pill.height;
  payload.screen_width = work.width;
  payload.x = at.x;
  payload.y = at.y;
  payload.scale = display.scale;
  payload.display_id = id;
  payload.work_left = work.x;
  payload.work_top = work.y;
  payload.work_width = work.width;
  payload.work_height = work.height;
  return payload;
}

// Reached only when neither the window's display nor a primary one was found, so primary_monitor
// is asked once more. If there is still none, the window stays where it is. Only a failed move is
// returned as an error.
std::expected<NotchPlacementPayload, std::string> place_without_display(shell::App& app) {
  if (auto primary = panels::primary_monitor(app)) {
    const auto& work = primary->work_area;
    const double x = work.x + std::trunc((static_cast<double>(work.width) - NO_DISPLAY_WIDTH) / 2);
    if (auto moved =
            panels::set_window_physical_position(app, NOTCH_LABEL, x, work.y + NO_DISPLAY_TOP);
        !moved) {
      return std::unexpected(moved.error());
    }
  }
  // Without a display the payload carries just the pill's size in points; every other field keeps
  // its default.
  NotchPlacementPayload payload;
  payload.panel_width = PILL_WIDTH;
  payload.panel_height = PILL_HEIGHT;
  return payload;
}

}  // namespace

// A display keeps its key only while its name, or, when it has none, its size and origin, stay the
// same. An unnamed display that changes resolution or moves therefore starts without a saved
// offset.
std::string display_identifier(const Monitor& monitor) {
  if (monitor.name && !monitor.name->empty()) return *monitor.name;
  return fmt::format("{}x{}+{}+{}", monitor.width, monitor.height, monitor.x, monitor.y);
}

// A failed resize stops the show before the window is moved or converted.
std::expected<void, std::string> show_floating_overlay(shell::App& app) {
  if (auto sized = panels::set_window_size(app, NOTCH_LABEL, PILL_WIDTH, PILL_HEIGHT); !sized) {
    return sized;
  }
  (void)panels::set_window_shadow(app, NOTCH_LABEL, false);
  // May be empty; it only feeds the notch fields of the payload.
  const auto notch = compute_notch_placement(app);
  // The display the window is on wins over the primary one, so a pill already shown on another
  // display is placed there.
  auto display = panels::current_monitor(app, NOTCH_LABEL);
  if (!display) display = panels::primary_monitor(app);
  NotchPlacementPayload payload;
  if (display) {
    payload = place_on_display(app, *display, notch);
  } else {
    auto placed = place_without_display(app);
    if (!placed) return std::unexpected(placed.error());
    payload = std::move(*placed);
  }

  (void)clear_notch_vibrancy(app);
  // The window must be a panel before Panel::find below can find it.
  if (auto ensured = ensure_notch_panel(app); !ensured) return ensured;
  if (auto cleared = configure_notch_window_background(app); !cleared) return cleared;
  auto panel = panels::Panel::find(app, NOTCH_LABEL);
  if (!panel) return std::unexpected(std::string("notch panel not found: PanelNotFound"));
  decorate_notch_panel(*panel, "floating pill");
  // Reads the flag that set_floating_overlay_click_through stores, so a click-through choice made
  // while hidden holds at this show.
  const bool interactive =
      overlay_state_of(app).floating_interactive.load(std::memory_order_acquire);
  (void)panels::set_window_ignore_cursor_events(app, NOTCH_LABEL, !interactive);
  // A visible panel is only brought forward; show is used only for a hidden one.
  if (panel->is_visible()) {
    panel->order_front_regardless();
  } else {
    panel->show();
  }
  // The payload is stored before it is emitted, so the shared state holds what listeners were sent
  // even when the emit fails, which is only logged.
  overlay_state_of(app).store_placement(payload);
  if (auto emitted = app.events().emit(event_names::NOTCH_PLACEMENT, to_json(payload)); !emitted) {
    log::warn(LOG_TARGET, "failed to emit floating notch:placement: {}", emitted.error());
  }
  return {};
}

namespace {

// Runs on the main thread through update_floating_overlay_position. The display is the one
// containing the reported point, else the primary one.
std::expected<void, std::string> save_position(shell::App& app, double x, double y) {
  if (!app.windows().exists(NOTCH_LABEL)) {
    return std::unexpected(std::string("Notch overlay window not found"));
  }
  const auto monitors = panels::available_monitors(app);
  const auto under = std::ranges::find_if(
      monitors, [x, y](const Monitor& monitor) { return platform::contains(monitor, x, y); });
  std::optional<Monitor> display;
  if (under != monitors.end()) {
    display = *under;
  } else {
    display = panels::primary_monitor(app);
  }
  // With no display known nothing is saved or moved, and the call still succeeds.
  if (!display) return {};
  // The clamped spot becomes an offset in points. Example: scale 2, work area at (0,50), drop at
  // (400,250) gives an offset of (200,100).
  const auto pill = pill_pixels(display->scale);
  const auto clamped = clamp_to_work_area(*display, pill, {x, y});
  const storage::models::FloatingOverlayPosition offset{
      (clamped.x - display->work_area.x) / display->scale,
      (clamped.y - display->work_area.y) / display->scale};
  const auto id = display_identifier(*display);
  auto settings = storage::settings::load_settings(app);
  // The pill's page reports every move of its window, the app's own placing of it included. A drop
  // where the saved offset puts the pill is the pill where it was left: the offset stays as saved,
  // so one beyond a work area that is smaller now still puts the pill back once it is larger again.
  const auto kept = settings.floating_overlay_positions.find(id);
  // The spots are compared after truncation, so a report that differs from the saved place only
  // below a pixel does not count as a move and writes nothing.
  if (kept == settings.floating_overlay_positions.end() ||
      truncated(clamp_to_work_area(*display, pill, at_offset(*display, kept->second))) !=
          truncated(clamped)) {
    settings.floating_overlay_positions[id] = offset;
    if (auto saved = storage::settings::save_settings(app, settings); !saved) {
      return std::unexpected(saved.error().display());
    }
    log::info(LOG_TARGET, "floating overlay position saved: display=\"{}\" offset=({:.1f},{:.1f})",
              id, offset.x, offset.y);
  }
  // The window snaps to the clamped spot even when nothing was saved, so a drop partly outside the
  // work area ends up inside it.
  move_truncated(app, clamped);
  return {};
}

}  // namespace

// The outer expected carries a cancelled job or a failed post; the inner one carries
// save_position's own result, which is passed through unchanged.
std::expected<void, std::string> update_floating_overlay_position(shell::App& app, double x,
                                                                  double y) {
  auto saved = panels::wait_on_main(app, "floating position update cancelled",
                                    [&app, x, y] { return save_position(app, x, y); });
  if (!saved) return std::unexpected(saved.error());
  return *saved;
}

// The flag is stored before the main-thread work and before the window check, so the next floating
// show uses it even when this call fails.
std::expected<void, std::string> set_floating_overlay_click_through(shell::App& app, bool ignore) {
  overlay_state_of(app).floating_interactive.store(!ignore, std::memory_order_release);
  auto applied = panels::wait_on_main(
      app, "floating overlay click-through cancelled",
      [&app, ignore]() -> std::expected<void, std::string> {
        if (!app.windows().exists(NOTCH_LABEL)) {
          return std::unexpected(std::string("notch window not found"));
        }
        (void)panels::set_window_ignore_cursor_events(app, NOTCH_LABEL, ignore);
        log::info(LOG_TARGET, "floating overlay click-through set: ignoresMouseEvents={}", ignore);
        return {};
      });
  if (!applied) return std::unexpected(applied.error());
  return *applied;
}

}  // namespace tarnwick::notch_overlay
