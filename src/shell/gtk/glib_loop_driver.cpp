#include "shell/gtk/glib_loop_driver.h"

namespace tarnwick::shell::gtk {

namespace {

using WeakDriver = std::weak_ptr<GlibLoopDriver>;

void forget(gpointer data) { delete static_cast<WeakDriver*>(data); }

}  // namespace

GlibLoopDriver::GlibLoopDriver() : loop_(g_main_loop_new(nullptr, FALSE)) {}

GlibLoopDriver::~GlibLoopDriver() { g_main_loop_unref(loop_); }

gboolean GlibLoopDriver::on_idle(gpointer data) {
  // A wake-up may outlive the driver: it holds only a weak reference.
  if (auto driver = static_cast<WeakDriver*>(data)->lock(); driver && driver->drain_) {
    driver->drain_();
  }
  return G_SOURCE_REMOVE;
}

void GlibLoopDriver::run(std::function<void()> drain) {
  drain_ = std::move(drain);
  wake();
  g_main_loop_run(loop_);
  drain_ = nullptr;
}

void GlibLoopDriver::wake() {
  g_idle_add_full(G_PRIORITY_DEFAULT, on_idle, new WeakDriver(weak_from_this()), forget);
}

void GlibLoopDriver::stop() { g_main_loop_quit(loop_); }

}  // namespace tarnwick::shell::gtk
