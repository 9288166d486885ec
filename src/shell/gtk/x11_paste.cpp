#include "shell/gtk/x11_paste.h"

#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

#include <algorithm>
#include <array>
#include <utility>
#include <vector>

#include "shell/gtk/x11_connection.h"

namespace tarnwick::shell::gtk {

namespace {

// The platform's event flags of Shift, Control, Option and Command.
constexpr platform::EventFlags SHIFT = 0x20000;
constexpr platform::EventFlags CONTROL = 0x40000;
constexpr platform::EventFlags OPTION = 0x80000;
constexpr platform::EventFlags COMMAND = 0x100000;

// What the user holds, read from X's modifiers.
constexpr std::array<std::pair<unsigned, platform::EventFlags>, 4> HELD = {{
    {ShiftMask, SHIFT},
    {ControlMask, CONTROL},
    {Mod1Mask, OPTION},
    {Mod4Mask, COMMAND},
}};
// The key pressed for a flag of a posted event.
constexpr std::array<std::pair<platform::EventFlags, KeySym>, 4> PRESSED = {{
    {SHIFT, XK_Shift_L},
    {CONTROL, XK_Control_L},
    {OPTION, XK_Alt_L},
    {COMMAND, XK_Control_L},
}};

// The platform's virtual key codes of the keys the program posts.
constexpr std::array<std::pair<platform::VirtualKey, KeySym>, 1> KEYS = {{{9, XK_v}}};

class KeyboardEvent final : public platform::KeyboardEvent {
 public:
  KeyboardEvent(KeySym key, platform::KeyDirection direction) : key_(key), direction_(direction) {}
  void set_flags(platform::EventFlags flags) override { flags_ = flags; }

  KeySym key() const { return key_; }
  platform::KeyDirection direction() const { return direction_; }
  // The modifier keys the flags hold, each once.
  std::vector<KeySym> modifier_keys() const {
    std::vector<KeySym> keys;
    for (const auto& [flag, key] : PRESSED) {
      if ((flags_ & flag) && std::ranges::find(keys, key) == keys.end()) keys.push_back(key);
    }
    return keys;
  }

 private:
  KeySym key_;
  platform::KeyDirection direction_;
  platform::EventFlags flags_ = 0;
};

void fake_key(Display* display, KeySym key, bool press) {
  const KeyCode code = XKeysymToKeycode(display, key);
  if (code != 0) XTestFakeKeyEvent(display, code, press ? True : False, CurrentTime);
}

}  // namespace

class X11KeyEvents::Source final : public platform::KeyEventSource {
 public:
  std::unique_ptr<platform::KeyboardEvent> create_keyboard_event(
      platform::VirtualKey key, platform::KeyDirection direction) override {
    for (const auto& [code, symbol] : KEYS) {
      if (code == key) return std::make_unique<KeyboardEvent>(symbol, direction);
    }
    return nullptr;
  }
};

std::expected<std::shared_ptr<X11KeyEvents>, std::string> X11KeyEvents::open(
    std::shared_ptr<X11Connection> connection) {
  {
    auto use = connection->use();
    int event_base = 0;
    int error_base = 0;
    int major = 0;
    int minor = 0;
    if (!XTestQueryExtension(use.display(), &event_base, &error_base, &major, &minor)) {
      return std::unexpected(std::string("the X server has no XTest extension"));
    }
  }
  return std::shared_ptr<X11KeyEvents>(new X11KeyEvents(std::move(connection)));
}

X11KeyEvents::X11KeyEvents(std::shared_ptr<X11Connection> connection)
    : connection_(std::move(connection)) {}

platform::EventFlags X11KeyEvents::combined_modifier_flags() {
  auto use = connection_->use();
  Display* display = use.display();
  Window root = None;
  Window child = None;
  int root_x = 0;
  int root_y = 0;
  int x = 0;
  int y = 0;
  unsigned mask = 0;
  XQueryPointer(display, DefaultRootWindow(display), &root, &child, &root_x, &root_y, &x, &y,
                &mask);
  (void)use.sync();
  platform::EventFlags flags = 0;
  for (const auto& [modifier, flag] : HELD) {
    if (mask & modifier) flags |= flag;
  }
  return flags;
}

std::unique_ptr<platform::KeyEventSource> X11KeyEvents::create_source(platform::EventSourceState) {
  return std::make_unique<Source>();
}

void X11KeyEvents::post(const platform::KeyboardEvent& event, platform::EventTap) {
  const auto& key_event = static_cast<const KeyboardEvent&>(event);
  const auto modifiers = key_event.modifier_keys();
  auto use = connection_->use();
  Display* display = use.display();
  if (key_event.direction() == platform::KeyDirection::Down) {
    for (const KeySym modifier : modifiers) fake_key(display, modifier, true);
    fake_key(display, key_event.key(), true);
  } else {
    fake_key(display, key_event.key(), false);
    for (auto modifier = modifiers.rbegin(); modifier != modifiers.rend(); ++modifier) {
      fake_key(display, *modifier, false);
    }
  }
  (void)use.sync();
}

}  // namespace tarnwick::shell::gtk
