#include "panels/window_operations.h"

#include "shell/app.h"
#include "shell/window_pixels.h"
#include "shell/window_reach.h"

namespace tarnwick::panels {

namespace {

template <typename Change>
std::expected<void, std::string> change_window(shell::App& app, std::string_view label,
                                               Change change) {
  if (!app.windows().update(label, change)) {
    return std::unexpected("window not found: " + std::string(label));
  }
  return {};
}

}  // namespace

std::expected<void, std::string> set_window_size(shell::App& app, std::string_view label,
                                                 double width, double height) {
  return change_window(app, label, [=](shell::WindowState& window) {
    window.width = width;
    window.height = height;
  });
}

std::expected<void, std::string> set_window_physical_size(shell::App& app, std::string_view label,
                                                          double width, double height) {
  const auto screens = app.platform().screens->screens();
  return change_window(app, label, [&](shell::WindowState& window) {
    const double scale = shell::window_scale(screens, window);
    window.width = width / scale;
    window.height = height / scale;
  });
}

std::expected<void, std::string> set_window_physical_position(shell::App& app,
                                                              std::string_view label, double x,
                                                              double y) {
  const auto screens = app.platform().screens->screens();
  // A place worked out from a saved one (the bar's corner, from displays since unplugged, say)
  // may lie where no display is: a panel is shown where the user can see and take hold of it.
  return change_window(app, label, [&](shell::WindowState& window) {
    shell::place_within_reach(screens, window, {x, y});
  });
}

std::expected<void, std::string> set_window_shadow(shell::App& app, std::string_view label,
                                                   bool shadow) {
  return change_window(app, label, [=](shell::WindowState& window) { window.shadow = shadow; });
}

std::expected<void, std::string> set_window_always_on_top(shell::App& app, std::string_view label,
                                                          bool on_top) {
  return change_window(app, label,
                       [=](shell::WindowState& window) { window.always_on_top = on_top; });
}

std::expected<void, std::string> set_window_ignore_cursor_events(shell::App& app,
                                                                 std::string_view label,
                                                                 bool ignore) {
  return change_window(app, label,
                       [=](shell::WindowState& window) { window.click_through = ignore; });
}

std::expected<void, std::string> set_window_background_clear(shell::App& app,
                                                             std::string_view label) {
  return change_window(app, label, [](shell::WindowState& window) { window.transparent = true; });
}

std::expected<void, std::string> hide_window(shell::App& app, std::string_view label) {
  return change_window(app, label, [](shell::WindowState& window) {
    window.visible = false;
    window.focused = false;
  });
}

std::vector<platform::Monitor> available_monitors(shell::App& app) {
  return platform::monitors_of(app.platform().screens->screens());
}

std::optional<platform::Monitor> primary_monitor(shell::App& app) {
  auto monitors = available_monitors(app);
  if (monitors.empty()) return std::nullopt;
  return monitors.front();
}

std::optional<platform::Monitor> current_monitor(shell::App& app, std::string_view label) {
  const auto window = app.windows().get(label);
  if (!window) return std::nullopt;
  // One reading for the lookup and the answer: the displays may change between two readings, and
  // an index into the first means nothing in the second.
  const auto screens = app.platform().screens->screens();
  const auto index =
      platform::screen_at(screens, window->x + window->width / 2, window->y + window->height / 2);
  if (!index) return std::nullopt;
  return platform::monitors_of(screens)[*index];
}

}  // namespace tarnwick::panels
