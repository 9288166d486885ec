/*
 * Default window operations that work only on the `WindowRegistry`, with no desktop window behind
 * them. Each setter finds the window's `WindowState` by label through `change_window` and edits
 * its fields. A label the registry does not hold fails with "window not found: <label>", built by
 * `window_not_found`. Frames are read back from the stored position and size, and the inner frame
 * always equals the outer one.
 */
#include "shell/backend.h"

#include <functional>

#include "shell/app.h"

namespace tarnwick::shell {

namespace {

using Done = std::expected<void, std::string>;

// Applies `change` to the registry's state of the window `label`.
Done change_window(App& app, std::string_view label,
                   const std::function<void(WindowState&)>& change) {
  // `update` returns false when no window has the label, which becomes the not-found error.
  if (!app.windows().update(label, change)) return std::unexpected(window_not_found(label));
  return {};
}

}  // namespace

std::string window_not_found(std::string_view label) {
  return "window not found: " + std::string(label);
}

Done Backend::realize_window(App& app, const WindowConfig& config) {
  // Creates the window only if the label is new, so a window made from the config is not reset;
  // always succeeds.
  if (!app.windows().exists(config.label)) app.windows().create(config);
  return {};
}

Done Backend::focus_window(App& app, std::string_view label) {
  // Shows, restores and focuses this window together; the `focused` flags of other windows are
  // left unchanged.
  return change_window(app, label, [](WindowState& window) {
    window.visible = true;
    window.minimized = false;
    window.focused = true;
  });
}

Done Backend::set_keep_above(App& app, std::string_view label, bool above) {
  return change_window(app, label, [above](WindowState& window) { window.always_on_top = above; });
}

Done Backend::set_focusable(App& app, std::string_view label, bool focusable) {
  return change_window(app, label,
                       [focusable](WindowState& window) { window.focusable = focusable; });
}

Done Backend::set_skip_taskbar(App& app, std::string_view label, bool skip) {
  return change_window(app, label, [skip](WindowState& window) { window.skip_taskbar = skip; });
}

Done Backend::set_sticky(App& app, std::string_view label, bool sticky) {
  return change_window(app, label, [sticky](WindowState& window) { window.sticky = sticky; });
}

Done Backend::set_click_through(App& app, std::string_view label, bool through) {
  return change_window(app, label,
                       [through](WindowState& window) { window.click_through = through; });
}

Done Backend::begin_move_drag(App& app, std::string_view label) {
  // Without a pointer there is no press to follow: the window stays where it is.
  if (!app.windows().exists(label)) return std::unexpected(window_not_found(label));
  return {};
}

Done Backend::toggle_maximize(App& app, std::string_view label) {
  // Flips the flag, so two calls restore the first state.
  return change_window(app, label,
                       [](WindowState& window) { window.maximized = !window.maximized; });
}

std::expected<WindowFrame, std::string> Backend::outer_frame(App& app, std::string_view label) {
  const auto window = app.windows().get(label);
  if (!window) return std::unexpected(window_not_found(label));
  // Taken straight from the registry's stored values, so it reports whatever the last
  // `set_outer_position` and `set_outer_size` stored.
  return WindowFrame{window->x, window->y, window->width, window->height};
}

std::expected<WindowFrame, std::string> Backend::inner_frame(App& app, std::string_view label) {
  // No window manager draws a frame around it.
  return outer_frame(app, label);
}

Done Backend::set_outer_position(App& app, std::string_view label, double x, double y) {
  // Stored as given, with no clamping: a negative or off-screen position is kept as is.
  return change_window(app, label, [x, y](WindowState& window) {
    window.x = x;
    window.y = y;
  });
}

Done Backend::set_outer_size(App& app, std::string_view label, double width, double height) {
  // Stored as given: zero or negative sizes are not rejected.
  return change_window(app, label, [width, height](WindowState& window) {
    window.width = width;
    window.height = height;
  });
}

}  // namespace tarnwick::shell
