#pragma once

#include <cstdint>
#include <expected>
#include <memory>
#include <string>
#include <vector>

#include "shell/shortcut_keyboard.h"

struct _XDisplay;

namespace tarnwick::shell::gtk {

class X11Connection;

// The keyboard of an X11 desktop for the global shortcuts. A shortcut is a passive grab of its
// key with its modifiers on the root window, also with every combination of Caps Lock, Num Lock
// and Scroll Lock on, which X counts as modifiers; presses and releases are read on GLib's default
// main context and reported there. A held key reports one press: the server is asked for
// detectable auto-repeat, and repeated presses are dropped. Thread-safe; handlers run on the
// thread of GLib's default main context.
class X11ShortcutKeyboard final : public ShortcutKeyboard,
                                  public std::enable_shared_from_this<X11ShortcutKeyboard> {
 public:
  // Starts reading the connection, which it keeps to itself, on GLib's default main context.
  static std::shared_ptr<X11ShortcutKeyboard> open(std::shared_ptr<X11Connection> connection);
  X11ShortcutKeyboard(const X11ShortcutKeyboard&) = delete;
  X11ShortcutKeyboard& operator=(const X11ShortcutKeyboard&) = delete;
  ~X11ShortcutKeyboard() override;

  std::expected<std::unique_ptr<ShortcutGrab>, std::string> grab(const Accelerator& accelerator,
                                                                 KeyHandler on_key) override;

  struct Source;

 private:
  class Grab;
  struct Grabbed {
    uint64_t id;
    unsigned keycode;
    unsigned modifiers;
    KeyHandler on_key;
  };

  explicit X11ShortcutKeyboard(std::shared_ptr<X11Connection> connection);
  void release(uint64_t id);
  // Reads what the server sent and reports the shortcuts' keys. On the main context's thread.
  void read_events();
  bool has_queued_events();
  // REQUIRES: the connection is held. Grabs (or lets go of) the key with every lock combination.
  void grab_variants(_XDisplay* display, unsigned keycode, unsigned modifiers, bool grab);

  std::shared_ptr<X11Connection> connection_;
  unsigned long root_;
  std::vector<unsigned> lock_variants_;
  // Guarded by holding the connection:
  std::vector<Grabbed> grabbed_;
  std::vector<Grabbed> held_;  // pressed and not yet released, by keycode
  uint64_t next_id_ = 1;
  Source* source_ = nullptr;
};

}  // namespace tarnwick::shell::gtk
