/*
 * Shows the notch overlay window either as a panel framed behind the display's notch or as the
 * floating pill, and applies click-through changes to it. choose_mode picks the notch form only
 * when a computed placement has a notch and the settings do not choose floating. In that case
 * show_notch_surface sizes, decorates and shows the panel, and apply_notch_placement then sets its
 * logical size, stores and emits the payload, sets its frame and adds it to the notch space. Space
 * and screen changes post refresh_notch_overlay_on_main, which makes the choice again.
 * Click-through requests store a flag and size in the shared overlay state, which
 * target_notch_panel_size reads on later placements.
 */
#include "panels/notch_panel.h"

#include <cmath>

#include "base/event_names.h"
#include "base/log.h"
#include "panels/floating_pill.h"
#include "panels/main_thread.h"
#include "panels/notch_space.h"
#include "panels/overlay_state.h"
#include "panels/window_operations.h"
#include "shell/app.h"
#include "storage/settings.h"

namespace tarnwick::notch_overlay {

namespace {

using panels::Panel;

// Base size in points that apply_click_through uses when no placement payload has been stored yet.
constexpr double DEFAULT_BASE_WIDTH = 520;
constexpr double DEFAULT_BASE_HEIGHT = 140;

std::string panel_not_found() { return "notch panel not found: PanelNotFound"; }

std::string_view mode_of(bool has_notch) { return has_notch ? "behind menu bar" : "floating pill"; }

// Halves away from zero, and never below one pixel.
double whole_pixels(double points, double scale) {
  // Example: 0.2 points at scale 2 is 0.4, which rounds to 0 and is raised to 1.
  return std::max(std::round(points * scale), 1.0);
}

// Hands the panel's window number to the notch space. It is called only for a placement with a
// notch, after placement and after a click-through change.
void fuse_with_notch(shell::App& app, Panel& panel) {
  notch_space::add_window(app, panel.window_number());
}

}  // namespace

// Returns at once when the panel already exists, without checking the window. Otherwise the window
// must exist, and it is converted and given the Notch class settings.
std::expected<void, std::string> ensure_notch_panel(shell::App& app) {
  if (Panel::find(app, NOTCH_LABEL)) return {};
  if (!app.windows().exists(NOTCH_LABEL)) {
    return std::unexpected(std::string("Notch overlay window not found"));
  }
  auto panel = panels::convert_to_panel(app, NOTCH_LABEL, panels::PanelClass::Notch);
  if (!panel) return std::unexpected("failed to convert notch overlay to panel: " + panel.error());
  panels::apply_panel_settings(*panel, panels::PanelClass::Notch);
  log::info(LOG_TARGET, "notch overlay panel configured");
  return {};
}

// The stored interactive size is used only when the placement has a notch, the notch is
// interactive and the size is enabled. Each side then takes the smaller value, e.g. interactive
// 400x200 on a 520x140 panel gives 400x140. Otherwise the full panel size is used.
std::pair<double, double> target_notch_panel_size(shell::App& app,
                                                  const NotchPlacement& placement) {
  auto& state = overlay_state_of(app);
  const auto size = state.interactive_size();
  if (placement.has_notch && state.notch_interactive.load(std::memory_order_acquire) &&
      size.enabled) {
    return {std::min(size.width, placement.panel_width),
            std::min(size.height, placement.panel_height)};
  }
  return {placement.panel_width, placement.panel_height};
}

// Called from both show paths, from apply_notch_placement and from refresh, so the level is set
// again each time; the mode text only reaches the log.
void decorate_notch_panel(Panel& panel, std::string_view mode) {
  panel.set_has_shadow(false);
  panel.set_transparent(true);
  panel.set_title_bar_transparent_and_hidden();
  panel.set_level(NOTCH_PANEL_LEVEL);
  log::info(LOG_TARGET, "notch panel level set to {} ({})", NOTCH_PANEL_LEVEL, mode);
}

// The physical size uses whole_pixels, so no side is ever zero. Size and cursor handling are
// applied to the window before it is converted and shown.
std::expected<void, std::string> show_notch_surface(shell::App& app,
                                                    const NotchPlacement& placement) {
  const auto [width, height] = target_notch_panel_size(app, placement);
  if (auto sized =
          panels::set_window_physical_size(app, NOTCH_LABEL, whole_pixels(width, placement.scale),
                                           whole_pixels(height, placement.scale));
      !sized) {
    return sized;
  }
  (void)panels::set_window_shadow(app, NOTCH_LABEL, false);
  // With a notch, the stored interactive flag decides click-through. Without one, the window is
  // kept on top and always takes clicks.
  if (placement.has_notch) {
    const bool interactive =
        overlay_state_of(app).notch_interactive.load(std::memory_order_acquire);
    (void)panels::set_window_ignore_cursor_events(app, NOTCH_LABEL, !interactive);
  } else {
    (void)panels::set_window_always_on_top(app, NOTCH_LABEL, true);
    (void)panels::set_window_ignore_cursor_events(app, NOTCH_LABEL, false);
  }
  (void)clear_notch_vibrancy(app);
  if (auto ensured = ensure_notch_panel(app); !ensured) return ensured;
  auto panel = Panel::find(app, NOTCH_LABEL);
  if (!panel) return std::unexpected(panel_not_found());
  if (auto cleared = configure_notch_window_background(app); !cleared) return cleared;
  decorate_notch_panel(*panel, mode_of(placement.has_notch));
  if (panel->is_visible()) {
    panel->order_front_regardless();
  } else {
    panel->show();
  }
  return {};
}

// Sets the logical size after show_notch_surface set the physical one, stores and emits the
// payload, then frames the panel.
std::expected<void, std::string> apply_notch_placement(shell::App& app,
                                                       const NotchPlacement& placement) {
  const auto [width, height] = target_notch_panel_size(app, placement);
  if (auto sized = panels::set_window_size(app, NOTCH_LABEL, width, height); !sized) return sized;
  if (auto cleared = configure_notch_window_background(app); !cleared) return cleared;
  const auto payload = notch_form(placement);
  overlay_state_of(app).store_placement(payload);
  log::info(LOG_TARGET, "notch:placement emit ui_mode={} hasNotch={} level={} notch={:.0f}x{:.0f}",
            placement.has_notch ? "behind-notch" : "floating", placement.has_notch,
            NOTCH_PANEL_LEVEL, placement.notch_width, placement.notch_height);
  if (auto emitted = app.events().emit(event_names::NOTCH_PLACEMENT, to_json(payload)); !emitted) {
    log::warn(LOG_TARGET, "failed to emit notch:placement: {}", emitted.error());
  }
  // With no panel found, sizing, storing and emitting have still happened; only decoration,
  // framing and fusing are skipped.
  auto panel = Panel::find(app, NOTCH_LABEL);
  if (panel) {
    decorate_notch_panel(*panel, mode_of(placement.has_notch));
    // On the main thread the frame is set at once. Otherwise a copy of the panel is posted there,
    // and a failed post is ignored.
    if (app.loop().is_current()) {
      apply_notch_panel_geometry(*panel, placement, width, height);
    } else {
      (void)app.loop().post([panel = *panel, placement, width, height]() mutable {
        apply_notch_panel_geometry(panel, placement, width, height);
      });
    }
  }
  // The web view's safe-area inset is cancelled even when no panel was found; only fusing and the
  // final log need the panel.
  if (placement.has_notch) {
    cancel_notch_webview_safe_area(app, placement.occluded_top);
    if (panel) {
      fuse_with_notch(app, *panel);
      log::info(LOG_TARGET, "notch window finalized: ns_level={} window_number={}", panel->level(),
                panel->window_number());
    }
  }
  return {};
}

// Turns the placement's offset from the top into a frame whose y is its bottom edge, counted
// upward. Example: screen_y 0, screen_height 1117, offset 0 and height 140 give y 977. The shrunk
// panel is centred on the full one: panel_x 700, panel_width 520 and target width 400 give x 760.
void apply_notch_panel_geometry(Panel& panel, const NotchPlacement& placement, double target_width,
                                double target_height) {
  // The display's top edge in the same upward coordinates.
  const double top_edge = placement.screen_y + placement.screen_height;
  const platform::ScreenRect frame{placement.panel_x + (placement.panel_width - target_width) / 2,
                                   top_edge - placement.panel_y_from_top - target_height,
                                   target_width, target_height};
  panel.set_frame(frame);
  log::info(LOG_TARGET,
            "notch panel frame: top_left_y={:.0f} y_from_top={} frame=(x={:.0f}, y={:.0f}, "
            "w={:.0f}, h={:.0f})",
            top_edge, placement.panel_y_from_top, frame.x, frame.y, frame.width, frame.height);
}

namespace {

// Falls back to the floating pill when no placement is computed, when the display has no notch, or
// when the settings choose Floating. The window must exist either way.
std::expected<void, std::string> choose_mode(shell::App& app) {
  if (!app.windows().exists(NOTCH_LABEL)) {
    return std::unexpected(std::string("Notch overlay window not found"));
  }
  const auto placement = compute_notch_placement(app);
  const bool floating_chosen = storage::settings::load_settings(app).overlay_placement ==
                               storage::models::OverlayPlacement::Floating;
  if (placement && placement->has_notch && !floating_chosen) {
    if (auto shown = show_notch_surface(app, *placement); !shown) return shown;
    return apply_notch_placement(app, *placement);
  }
  return show_floating_overlay(app);
}

}  // namespace

std::expected<void, std::string> show_notch_overlay(shell::App& app) { return choose_mode(app); }

// Only the log line reads the stored payload's behind_notch; when nothing is stored yet, a default
// payload is used in its place.
std::expected<void, std::string> refresh_notch_overlay_on_main(shell::App& app) {
  if (auto chosen = choose_mode(app); !chosen) return chosen;
  if (auto panel = Panel::find(app, NOTCH_LABEL)) panel->order_front_regardless();
  const bool behind =
      overlay_state_of(app).last_placement().value_or(NotchPlacementPayload{}).behind_notch;
  log::debug(LOG_TARGET, "{} overlay refreshed after workspace/screen change",
             behind ? "notch" : "floating");
  return {};
}

// Always posted, even from the main thread, so the hide runs on a later turn of the loop and the
// app, captured by reference, must outlive that job. A window that was never converted is hidden
// as a plain window.
void hide_notch_overlay(shell::App& app) {
  auto posted = app.loop().post([&app] {
    if (auto panel = Panel::find(app, NOTCH_LABEL)) {
      panel->hide();
    } else {
      (void)panels::hide_window(app, NOTCH_LABEL);
    }
  });
  if (!posted)
    log::warn(LOG_TARGET, "failed to hide notch overlay on main thread: {}", posted.error());
}

// The headless and GTK windows draw no vibrancy layer; the flag still keeps the removal to once.
std::expected<void, std::string> clear_notch_vibrancy(shell::App& app) {
  // exchange returns the earlier value, so only the first caller posts. A failed post still leaves
  // the flag set, so it is not tried again.
  if (overlay_state_of(app).vibrancy_cleared.exchange(true)) return {};
  return app.loop().post([] {});
}

std::expected<void, std::string> configure_notch_window_background(shell::App& app) {
  return panels::set_window_background_clear(app, NOTCH_LABEL);
}

// Sets the extra top inset to the negated occluded height, e.g. 38 becomes -38. The earlier value
// is read in the same update only for the log. A missing window is logged and otherwise ignored.
void cancel_notch_webview_safe_area(shell::App& app, double occluded_top) {
  double inset_before = 0;
  const bool found = app.windows().update(NOTCH_LABEL, [&](shell::WindowState& window) {
    inset_before = window.additional_top_inset;
    window.additional_top_inset = -occluded_top;
  });
  if (!found) {
    log::warn(LOG_TARGET, "failed to cancel notch webview safe-area inset: {}",
              "window not found: notch");
    return;
  }
  log::info(LOG_TARGET,
            "notch webview safe-area top was {:.0f}; cancelled with additional top={:.0f}",
            inset_before, -occluded_top);
}

// Space and screen changes share one callback, which posts the refresh so it runs on the main
// thread whichever thread the observer calls from. Refresh and post failures are only logged.
void init_workspace_observer(shell::App& app) {
  const auto refresh = [&app] {
    auto posted = app.loop().post([&app] {
      if (auto refreshed = refresh_notch_overlay_on_main(app); !refreshed) {
        log::warn(LOG_TARGET, "notch overlay refresh failed: {}", refreshed.error());
      }
    });
    if (!posted) log::warn(LOG_TARGET, "failed to schedule notch refresh: {}", posted.error());
  };
  app.platform().spaces->observe_active_space(refresh);
  app.platform().screens->observe_changes(refresh);
}

// Waits for the refresh from any thread. The outer error is a cancelled job or a failed post, and
// the inner one is the refresh's own error.
std::expected<void, std::string> refresh_notch_overlay(shell::App& app) {
  auto refreshed = panels::wait_on_main(app, "notch refresh cancelled",
                                        [&app] { return refresh_notch_overlay_on_main(app); });
  if (!refreshed) return std::unexpected(refreshed.error());
  return *refreshed;
}

namespace {

// The base size is the last stored placement's panel size, else 520x140. Ignoring keeps the base
// size; becoming interactive shrinks to the requested size with each side capped by the base. The
// top edge stays fixed and the frame is centred on the stored x: base width 520 at x 700 with
// width 300 gives x 810.
std::expected<void, std::string> apply_click_through(shell::App& app, bool ignore, double width,
                                                     double height) {
  auto panel = Panel::find(app, NOTCH_LABEL);
  if (!panel) return std::unexpected(panel_not_found());
  if (!app.windows().exists(NOTCH_LABEL))
    return std::unexpected(std::string("notch window not found"));
  const auto stored = overlay_state_of(app).last_placement();
  const double base_width = stored ? stored->panel_width : DEFAULT_BASE_WIDTH;
  const double base_height = stored ? stored->panel_height : DEFAULT_BASE_HEIGHT;
  double size_width = base_width;
  double size_height = base_height;
  // Mouse events are switched off before the resize. Switching them back on waits until the frame,
  // level and notch space are set.
  if (ignore) {
    panel->set_ignores_mouse_events(true);
  } else {
    size_width = std::min(width, base_width);
    size_height = std::min(height, base_height);
  }
  // y is the bottom edge, so the top is y plus height, and the new frame hangs down from it.
  const auto current = panel->frame();
  const double top_edge = current.y + current.height;
  const double x = stored ? stored->x + (stored->panel_width - size_width) / 2
                          : current.x + (current.width - size_width) / 2;
  const platform::ScreenRect frame{x, top_edge - size_height, size_width, size_height};
  panel->set_frame(frame);
  // Resizing the web view can move the window, so the frame is set again after it.
  if (auto sized = panels::set_window_size(app, NOTCH_LABEL, size_width, size_height); !sized) {
    return std::unexpected("failed to resize notch webview: " + sized.error());
  }
  panel->set_frame(frame);
  // Only a stored behind-notch placement gets its level, safe-area inset and notch space restored;
  // the floating pill keeps its own.
  if (stored && stored->behind_notch) {
    panel->set_level(NOTCH_PANEL_LEVEL);
    log::info(LOG_TARGET, "notch panel level set to {} ({})", NOTCH_PANEL_LEVEL, mode_of(true));
    cancel_notch_webview_safe_area(app, stored->occluded_top);
    fuse_with_notch(app, *panel);
  }
  if (!ignore) {
    panel->set_ignores_mouse_events(false);
    panel->set_accepts_mouse_moved_events(true);
    panel->make_key_window();
  }
  // The frame is read back after both set_frame calls, so the log shows where the panel ended up.
  const auto read_back = panel->frame();
  log::info(LOG_TARGET,
            "notch click-through set: ignoresMouseEvents={} frame=(x={:.0f}, y={:.0f}, w={:.0f}, "
            "h={:.0f})",
            ignore, read_back.x, read_back.y, read_back.width, read_back.height);
  return {};
}

}  // namespace

// Rejects NaN, infinity, zero and negative sizes, even when ignoring, before any state changes.
std::expected<void, std::string> set_notch_click_through(shell::App& app, bool ignore,
                                                         double interactive_width,
                                                         double interactive_height) {
  const auto positive = [](double value) { return std::isfinite(value) && value > 0; };
  if (!positive(interactive_width) || !positive(interactive_height)) {
    return std::unexpected(
        std::string("notch interactive size must contain positive finite numbers"));
  }
  // Flag and size are stored before the main-thread work, so target_notch_panel_size sees them on
  // the next placement even if that work fails.
  auto& state = overlay_state_of(app);
  state.notch_interactive.store(!ignore, std::memory_order_release);
  state.set_interactive_size({!ignore, interactive_width, interactive_height});
  auto applied = panels::wait_on_main(
      app, "notch click-through cancelled", [&app, ignore, interactive_width, interactive_height] {
        return apply_click_through(app, ignore, interactive_width, interactive_height);
      });
  if (!applied) return std::unexpected(applied.error());
  return *applied;
}

}  // namespace tarnwick::notch_overlay
