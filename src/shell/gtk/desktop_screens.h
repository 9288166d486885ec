#pragma once

#include <gdk/gdk.h>

#include <functional>
#include <mutex>
#include <optional>
#include <vector>

#include "platform/screens.h"
#include "shell/displays.h"

namespace tarnwick::shell::gtk {

// The displays as GDK reports its monitors, in the system's coordinates (origin at the primary
// display's bottom-left corner, y growing upward), in points. GDK is read on the main thread only:
// the list is taken there at creation and after each change, and callers on any thread get that
// copy. Also the primary display for placing windows.
class DesktopScreens final : public platform::Screens, public shell::Displays {
 public:
  // On the main thread.
  explicit DesktopScreens(GdkDisplay* display);
  ~DesktopScreens() override;
  DesktopScreens(const DesktopScreens&) = delete;
  DesktopScreens& operator=(const DesktopScreens&) = delete;

  std::vector<platform::ScreenInfo> screens() const override;
  // The primary display: which one holds the keyboard focus is not known here.
  std::optional<platform::ScreenInfo> main_screen() const override;
  void observe_changes(std::function<void()> observer) override;
  // The primary display in pixels, with its scale.
  std::expected<std::optional<shell::Display>, std::string> primary() const override;
  // The primary display's top-left corner in the screen's root coordinates, in points: where the
  // shell's window positions count from.
  GdkPoint primary_origin() const;

 private:
  static void on_change(gpointer self);
  void refresh();

  GdkDisplay* display_;
  GdkScreen* screen_;
  mutable std::mutex mutex_;
  std::vector<platform::ScreenInfo> screens_;     // guarded by mutex_
  GdkPoint primary_origin_{0, 0};                 // guarded by mutex_
  std::vector<std::function<void()>> observers_;  // guarded by mutex_
};

}  // namespace tarnwick::shell::gtk
