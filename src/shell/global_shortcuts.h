#pragma once

#include <expected>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "shell/accelerator.h"

namespace tarnwick::shell {

enum class ShortcutState { Pressed, Released };

// The desktop's system-wide keyboard shortcuts. Each registration brings its own handler, called
// for every press and every release. Accelerator texts are parsed on the way in, so "alt+space"
// and "Alt+Space" name the same shortcut. The headless backend has no keyboard: `deliver` plays
// a key event as the desktop would (the control verbs and tests drive it).
// Thread-safe; handlers run on the thread that delivers the event, outside the facility's lock,
// so a handler may register or unregister shortcuts.
class GlobalShortcuts {
 public:
  using Handler = std::function<void(const Accelerator&, ShortcutState)>;

  // Fails with the parser's reason, or when the shortcut is already registered.
  std::expected<void, std::string> register_shortcut(std::string_view accelerator, Handler handler);
  // Fails when the text does not parse or names no registered shortcut.
  std::expected<void, std::string> unregister(std::string_view accelerator);
  bool is_registered(std::string_view accelerator) const;
  // The canonical texts of the registered shortcuts, in registration order.
  std::vector<std::string> registered() const;

  // Calls the handler registered for `accelerator` with `state`.
  std::expected<void, std::string> deliver(std::string_view accelerator, ShortcutState state);

 private:
  struct Registration {
    Accelerator accelerator;
    std::shared_ptr<const Handler> handler;
  };

  mutable std::mutex mutex_;
  std::vector<Registration> registrations_;  // guarded by mutex_
};

}  // namespace tarnwick::shell
