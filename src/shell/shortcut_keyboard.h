#pragma once

#include <expected>
#include <functional>
#include <memory>
#include <string>

#include "shell/accelerator.h"
#include "shell/global_shortcuts.h"

namespace tarnwick::shell {

// A system-wide hold on the keys of one shortcut; destroying it lets them go.
class ShortcutGrab {
 public:
  virtual ~ShortcutGrab() = default;
};

// The desktop's keyboard where the program can hear it: it takes the keys of a shortcut for the
// program and reports each press and release of them to the grab's handler.
class ShortcutKeyboard {
 public:
  using KeyHandler = std::function<void(ShortcutState)>;
  virtual ~ShortcutKeyboard() = default;
  // Fails with the desktop's reason, such as another application holding the same keys.
  virtual std::expected<std::unique_ptr<ShortcutGrab>, std::string> grab(
      const Accelerator& accelerator, KeyHandler on_key) = 0;
};

}  // namespace tarnwick::shell
