#pragma once

#include <expected>
#include <string>
#include <string_view>
#include <utility>

#include "panels/notch_overlay.h"
#include "panels/notch_placement.h"
#include "panels/panel_classes.h"

namespace tarnwick::shell {
class App;
}

namespace tarnwick::notch_overlay {

inline constexpr std::string_view NOTCH_LABEL = "notch";
inline constexpr int NOTCH_PANEL_LEVEL = 27;

// The native side of the recording overlay window "notch": a non-activating panel that sits behind
// the notch (here) or floats as a pill (floating_pill.h). Main thread only unless a function says
// otherwise.

// Converts the window into the overlay panel once, with its settings.
std::expected<void, std::string> ensure_notch_panel(shell::App& app);
// The panel's size: the page's interactive size, capped by the placement, while the notch panel
// takes the mouse; otherwise the placement's size.
std::pair<double, double> target_notch_panel_size(shell::App& app, const NotchPlacement& placement);
// Prepares and shows the window in the notch mode.
std::expected<void, std::string> show_notch_surface(shell::App& app,
                                                    const NotchPlacement& placement);
// Sizes, publishes ("notch:placement") and positions the panel for a placement.
std::expected<void, std::string> apply_notch_placement(shell::App& app,
                                                       const NotchPlacement& placement);
// Sets the panel frame under the top edge of the placement's display, centred on the placement.
void apply_notch_panel_geometry(panels::Panel& panel, const NotchPlacement& placement,
                                double target_width, double target_height);
// No shadow, transparent, no title bar, the overlay level; `mode` names the look for the log.
void decorate_notch_panel(panels::Panel& panel, std::string_view mode);

// Chooses the mode for the current displays and settings and shows the overlay.
std::expected<void, std::string> show_notch_overlay(shell::App& app);
// As show_notch_overlay, then brings the panel to the front: after a space or screen change.
std::expected<void, std::string> refresh_notch_overlay_on_main(shell::App& app);
// Any thread: hides the overlay on the main thread without waiting.
void hide_notch_overlay(shell::App& app);

// Removes the window's vibrancy layer, once per app; posted, not waited for.
std::expected<void, std::string> clear_notch_vibrancy(shell::App& app);
std::expected<void, std::string> configure_notch_window_background(shell::App& app);
// Sets (not adds) the web view's additional top inset to −`occluded_top`.
void cancel_notch_webview_safe_area(shell::App& app, double occluded_top);

// Registers the active-space and screen-change observers; each change re-places the overlay on the
// main thread. They are never removed: the caller registers them once per process.
void init_workspace_observer(shell::App& app);

// Commands. Any thread; the window work runs on the main thread and is waited for.
std::expected<void, std::string> refresh_notch_overlay(shell::App& app);
std::expected<void, std::string> set_notch_click_through(shell::App& app, bool ignore,
                                                         double interactive_width,
                                                         double interactive_height);

}  // namespace tarnwick::notch_overlay
