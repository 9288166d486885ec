#pragma once

#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "shell/config.h"

namespace tarnwick::shell {

struct WindowState {
  std::string label;
  std::string title;
  std::string url;
  bool visible = false;
  bool focused = false;
  double x = 0;
  double y = 0;
  double width = 0;
  double height = 0;
  // As declared; the overlay may change them at run time.
  bool resizable = true;
  bool decorations = true;
  bool always_on_top = false;
  bool skip_taskbar = false;
  bool transparent = false;
  std::optional<double> min_width = std::nullopt;
  std::optional<double> min_height = std::nullopt;
  // Mouse events pass through the window to whatever lies below.
  bool click_through = false;
};

// The app's windows by label. The headless backend keeps only their state; a windowed backend
// observes it and shows each change on screen. Thread-safe, though window work belongs on the
// main thread by the app's own rule.
class WindowRegistry {
 public:
  // Hears each window's state after every change (none once it is closed), on the changing
  // thread and outside the registry's lock.
  using Observer = std::function<void(std::string_view label, const std::optional<WindowState>&)>;
  void set_observer(Observer observer);

  void create(const WindowConfig& config);
  bool exists(std::string_view label) const;
  std::optional<WindowState> get(std::string_view label) const;
  std::vector<std::string> labels() const;
  bool any_visible() const;
  // False when no window has that label.
  bool update(std::string_view label, const std::function<void(WindowState&)>& change);
  void close(std::string_view label);

 private:
  void notify(std::string_view label, const std::optional<WindowState>& state) const;

  mutable std::mutex mutex_;
  Observer observer_;  // guarded by mutex_
  std::map<std::string, WindowState, std::less<>> windows_;
};

}  // namespace tarnwick::shell
