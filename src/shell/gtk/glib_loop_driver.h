#pragma once

#include <glib.h>

#include <functional>
#include <memory>

#include "shell/loop_driver.h"

namespace tarnwick::shell::gtk {

// Runs the main loop's jobs inside GLib's default main context, where GTK and WebKit deliver
// their events.
class GlibLoopDriver final : public LoopDriver,
                             public std::enable_shared_from_this<GlibLoopDriver> {
 public:
  GlibLoopDriver();
  ~GlibLoopDriver() override;

  void run(std::function<void()> drain) override;
  void wake() override;
  void stop() override;

 private:
  static gboolean on_idle(gpointer data);

  GMainLoop* loop_;
  std::function<void()> drain_;  // the loop thread's only
};

}  // namespace tarnwick::shell::gtk
