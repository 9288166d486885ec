#include "panels/window_operations.h"

#include "shell/app.h"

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

std::optional<std::size_t> screen_index_of(shell::App& app, std::string_view label) {
  const auto window = app.windows().get(label);
  if (!window) return std::nullopt;
  return platform::screen_at(app.platform().screens->screens(), window->x + window->width / 2,
                             window->y + window->height / 2);
}

// The scale the window's pixels are measured in: its display's, else the primary display's.
double window_scale(shell::App& app, std::string_view label) {
  if (auto monitor = current_monitor(app, label)) return monitor->scale;
  if (auto monitor = primary_monitor(app)) return monitor->scale;
  return 1;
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
  const double scale = window_scale(app, label);
  return set_window_size(app, label, width / scale, height / scale);
}

std::expected<void, std::string> set_window_physical_position(shell::App& app,
                                                              std::string_view label, double x,
                                                              double y) {
  const auto monitors = available_monitors(app);
  const auto screens = app.platform().screens->screens();
  // A physical point belongs to the display whose pixel rectangle holds it.
  double scale = window_scale(app, label);
  for (const auto& monitor : monitors) {
    if (x >= monitor.x && x < monitor.x + static_cast<double>(monitor.width) && y >= monitor.y &&
        y < monitor.y + static_cast<double>(monitor.height)) {
      scale = monitor.scale;
      break;
    }
  }
  return change_window(app, label, [=](shell::WindowState& window) {
    window.x = x / scale;
    window.y = y / scale;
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
  const auto index = screen_index_of(app, label);
  if (!index) return std::nullopt;
  auto monitors = available_monitors(app);
  return monitors[*index];
}

}  // namespace tarnwick::panels
