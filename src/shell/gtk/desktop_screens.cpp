#include "shell/gtk/desktop_screens.h"

#include <string>

namespace tarnwick::shell::gtk {

namespace {

// GDK's rectangles have their origin at the top-left of the whole desktop, y growing downward.
platform::ScreenRect flipped(const GdkRectangle& area, const GdkRectangle& primary) {
  return {.x = static_cast<double>(area.x - primary.x),
          .y = static_cast<double>((primary.y + primary.height) - (area.y + area.height)),
          .width = static_cast<double>(area.width),
          .height = static_cast<double>(area.height)};
}

platform::ScreenInfo described(GdkMonitor* monitor, const GdkRectangle& primary, int index) {
  GdkRectangle frame{};
  GdkRectangle visible{};
  gdk_monitor_get_geometry(monitor, &frame);
  gdk_monitor_get_workarea(monitor, &visible);
  const char* model = gdk_monitor_get_model(monitor);
  return {.name = model && *model ? model : "Display " + std::to_string(index + 1),
          .frame = flipped(frame, primary),
          .visible = flipped(visible, primary),
          .scale = static_cast<double>(gdk_monitor_get_scale_factor(monitor))};
}

}  // namespace

DesktopScreens::DesktopScreens(GdkDisplay* display)
    : display_(display), screen_(gdk_display_get_default_screen(display)) {
  refresh();
  for (const char* signal : {"monitor-added", "monitor-removed"}) {
    g_signal_connect_swapped(display_, signal, G_CALLBACK(on_change), this);
  }
  // Moves and resizes of a monitor.
  g_signal_connect_swapped(screen_, "monitors-changed", G_CALLBACK(on_change), this);
}

DesktopScreens::~DesktopScreens() {
  g_signal_handlers_disconnect_by_data(display_, this);
  g_signal_handlers_disconnect_by_data(screen_, this);
}

void DesktopScreens::on_change(gpointer self) {
  auto& screens = *static_cast<DesktopScreens*>(self);
  screens.refresh();
  std::vector<std::function<void()>> observers;
  {
    std::lock_guard lock(screens.mutex_);
    observers = screens.observers_;
  }
  for (const auto& observer : observers) observer();
}

void DesktopScreens::refresh() {
  const int count = gdk_display_get_n_monitors(display_);
  GdkMonitor* primary = gdk_display_get_primary_monitor(display_);
  if (!primary && count > 0) primary = gdk_display_get_monitor(display_, 0);
  std::vector<platform::ScreenInfo> found;
  GdkRectangle primary_frame{};
  if (primary) {
    gdk_monitor_get_geometry(primary, &primary_frame);
    found.push_back(described(primary, primary_frame, 0));
    for (int i = 0; i < count; ++i) {
      GdkMonitor* monitor = gdk_display_get_monitor(display_, i);
      if (monitor && monitor != primary) {
        found.push_back(described(monitor, primary_frame, static_cast<int>(found.size())));
      }
    }
  }
  std::lock_guard lock(mutex_);
  screens_ = std::move(found);
  primary_origin_ = {primary_frame.x, primary_frame.y};
}

GdkPoint DesktopScreens::primary_origin() const {
  std::lock_guard lock(mutex_);
  return primary_origin_;
}

std::expected<std::optional<shell::Display>, std::string> DesktopScreens::primary() const {
  std::lock_guard lock(mutex_);
  if (screens_.empty()) return std::optional<shell::Display>();
  const auto& main = screens_.front();
  return shell::Display{.width = main.frame.width * main.scale,
                        .height = main.frame.height * main.scale,
                        .scale = main.scale};
}

std::vector<platform::ScreenInfo> DesktopScreens::screens() const {
  std::lock_guard lock(mutex_);
  return screens_;
}

std::optional<platform::ScreenInfo> DesktopScreens::main_screen() const {
  std::lock_guard lock(mutex_);
  if (screens_.empty()) return std::nullopt;
  return screens_.front();
}

void DesktopScreens::observe_changes(std::function<void()> observer) {
  std::lock_guard lock(mutex_);
  observers_.push_back(std::move(observer));
}

}  // namespace tarnwick::shell::gtk
