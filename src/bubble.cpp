#include "bubble.h"

#include <cassert>

#include "runtime/channel.h"
#include "shell/app.h"

namespace tarnwick::bubble {

namespace {

// FIXME: placing the bar at its saved or default position and size, and turning it into a
// non-activating panel, are still to come; for now the window is only made visible.
std::expected<void, std::string> show_on_main_thread(shell::App& app) {
  if (!app.windows().update(BUBBLE_WINDOW,
                            [](shell::WindowState& window) { window.visible = true; })) {
    return std::unexpected(std::string("Bubble window not found"));
  }
  return {};
}

}  // namespace

std::expected<void, std::string> show_companion(shell::App& app) {
  assert(!app.loop().is_current());
  auto [sender, receiver] = runtime::OneShot<std::expected<void, std::string>>::make();
  auto posted = app.loop().post(
      [&app, sender = std::move(sender)]() mutable { sender.send(show_on_main_thread(app)); });
  if (!posted) return std::unexpected(posted.error());
  auto answer = receiver.recv();
  if (!answer) {
    return std::unexpected(std::string("companion show cancelled before main thread ran"));
  }
  return *answer;
}

}  // namespace tarnwick::bubble
