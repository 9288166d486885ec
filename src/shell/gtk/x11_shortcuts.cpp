/*
 * Grabs global shortcut keys on the X root window and reports their presses and releases through a
 * GLib source on the default main context. `open` builds the keyboard and attaches a custom
 * GSource that watches the connection's file descriptor. `grab` turns an accelerator into a
 * keycode and an X modifier mask, grabs it once per lock combination and records it in `grabbed_`;
 * the returned handle releases it through a weak pointer. `read_events` drains the event queue
 * while holding the connection, moves matched presses into `held_` and ends them on release, then
 * calls the handlers after letting the connection go.
 */
#include "shell/gtk/x11_shortcuts.h"

#include <X11/XKBlib.h>
#include <X11/Xlib.h>
#include <X11/keysym.h>
#include <glib.h>

#include <algorithm>
#include <array>
#include <optional>
#include <string_view>
#include <utility>

#include "base/log.h"
#include "shell/gtk/x11_connection.h"

namespace tarnwick::shell::gtk {

namespace {

constexpr std::string_view LOG_TARGET = "tarnwick_lib::shell::gtk::x11";
// The modifiers a shortcut can name; the lock keys and the rest never tell shortcuts apart.
constexpr unsigned SHORTCUT_MODIFIERS = ShiftMask | ControlMask | Mod1Mask | Mod4Mask;

// Maps the accelerator's flags onto X core masks, with Alt as Mod1 and Super as Mod4; Control with
// Shift gives ControlMask | ShiftMask, 4 | 1 = 5.
unsigned x11_modifiers(uint8_t modifiers) {
  unsigned mask = 0;
  if (modifiers & Accelerator::Shift) mask |= ShiftMask;
  if (modifiers & Accelerator::Control) mask |= ControlMask;
  if (modifiers & Accelerator::Alt) mask |= Mod1Mask;
  if (modifiers & Accelerator::Super) mask |= Mod4Mask;
  return mask;
}

// The X name of the key's symbol; letters, digits and function keys are named as X names them.
std::string keysym_name(const std::string& key) {
  // Accelerator names whose X keysym name is spelled differently; any name not listed here falls
  // through to the rules below.
  static constexpr std::pair<std::string_view, std::string_view> NAMES[] = {
      {"Space", "space"},
      {"Enter", "Return"},
      {"Backspace", "BackSpace"},
      {"PageUp", "Prior"},
      {"PageDown", "Next"},
      {"Comma", "comma"},
      {"Period", "period"},
      {"Minus", "minus"},
      {"Equal", "equal"},
      {"Slash", "slash"},
      {"Backslash", "backslash"},
      {"Semicolon", "semicolon"},
      {"Quote", "apostrophe"},
      {"Backquote", "grave"},
      {"BracketLeft", "bracketleft"},
      {"BracketRight", "bracketright"},
  };
  for (const auto& [canonical, name] : NAMES) {
    if (canonical == key) return std::string(name);
  }
  // A single capital letter is lowered, so "V" becomes "v"; digits, "F5" and any other name pass
  // through unchanged for XStringToKeysym to judge.
  if (key.size() == 1 && key[0] >= 'A' && key[0] <= 'Z') {
    return std::string(1, static_cast<char>(key[0] - 'A' + 'a'));
  }
  return key;
}

// The modifier bit the key `symbol` is mapped to, or 0.
unsigned modifier_of(Display* display, XModifierKeymap* map, KeySym symbol) {
  // A keysym that no key on the current keyboard produces gives code 0, and then no modifier bit,
  // so that lock is left out of the variants.
  const KeyCode code = XKeysymToKeycode(display, symbol);
  if (code == 0) return 0;
  // The map holds 8 rows of max_keypermod keycodes, one row per modifier bit in order; Num Lock
  // found in row 4 (Mod2) yields 1 << 4 = 16.
  for (int modifier = 0; modifier < 8; ++modifier) {
    for (int i = 0; i < map->max_keypermod; ++i) {
      if (map->modifiermap[modifier * map->max_keypermod + i] == code) return 1u << modifier;
    }
  }
  return 0;
}

// Every combination of the lock modifiers, none first.
std::vector<unsigned> lock_variants(Display* display) {
  XModifierKeymap* map = XGetModifierMapping(display);
  // Caps Lock is always LockMask; the Num and Scroll Lock bits stay 0 when those keys are unmapped
  // or the mapping request fails.
  std::array<unsigned, 3> locks = {LockMask, 0, 0};
  if (map) {
    locks[1] = modifier_of(display, map, XK_Num_Lock);
    locks[2] = modifier_of(display, map, XK_Scroll_Lock);
    XFreeModifiermap(map);
  }
  std::vector<unsigned> variants;
  // Each of the 8 subsets ORs its locks together and duplicate masks are skipped, so with Scroll
  // Lock unmapped (0) the result is 0, Lock, Num, Lock | Num: 4 variants, with subset 0 giving the
  // empty mask first.
  for (unsigned subset = 0; subset < 8; ++subset) {
    unsigned mask = 0;
    for (unsigned i = 0; i < 3; ++i) {
      if (subset & (1u << i)) mask |= locks[i];
    }
    if (std::ranges::find(variants, mask) == variants.end()) variants.push_back(mask);
  }
  return variants;
}

}  // namespace

// `base` must come first, because GLib allocates sizeof(Source) and passes the GSource pointer
// that the callbacks cast back to Source.
struct X11ShortcutKeyboard::Source {
  GSource base;
  X11ShortcutKeyboard* keyboard;
  gpointer fd_tag;

  // No timeout: the source is ready at once when Xlib already holds events in memory, which
  // polling the descriptor alone would never reveal.
  static gboolean prepare(GSource* source, gint* timeout) {
    *timeout = -1;
    return reinterpret_cast<Source*>(source)->keyboard->has_queued_events();
  }
  // After the poll, the source dispatches when the descriptor has input or events have been queued
  // in the meantime.
  static gboolean check(GSource* source) {
    auto* self = reinterpret_cast<Source*>(source);
    return (g_source_query_unix_fd(source, self->fd_tag) & G_IO_IN) != 0 ||
           self->keyboard->has_queued_events();
  }
  static gboolean dispatch(GSource* source, GSourceFunc, gpointer) {
    reinterpret_cast<Source*>(source)->keyboard->read_events();
    // The source stays attached until the destructor destroys it.
    return G_SOURCE_CONTINUE;
  }
};

// The caller's handle on one grab; through the weak pointer, a handle that outlives the keyboard
// does nothing when destroyed.
class X11ShortcutKeyboard::Grab final : public ShortcutGrab {
 public:
  Grab(std::weak_ptr<X11ShortcutKeyboard> keyboard, uint64_t id)
      : keyboard_(std::move(keyboard)), id_(id) {}
  ~Grab() override {
    if (auto keyboard = keyboard_.lock()) keyboard->release(id_);
  }

 private:
  std::weak_ptr<X11ShortcutKeyboard> keyboard_;
  uint64_t id_;
};

std::shared_ptr<X11ShortcutKeyboard> X11ShortcutKeyboard::open(
    std::shared_ptr<X11Connection> connection) {
  auto keyboard =
      std::shared_ptr<X11ShortcutKeyboard>(new X11ShortcutKeyboard(std::move(connection)));
  // GLib keeps the pointer for the source's life; never written after.
  static GSourceFuncs functions = {&Source::prepare, &Source::check, &Source::dispatch,
                                   nullptr,          nullptr,        nullptr};
  auto* source = reinterpret_cast<Source*>(g_source_new(&functions, sizeof(Source)));
  // A plain pointer: the destructor destroys the source before the keyboard goes, so GLib never
  // calls back into a freed keyboard.
  source->keyboard = keyboard.get();
  source->fd_tag = g_source_add_unix_fd(&source->base, keyboard->connection_->fd(), G_IO_IN);
  g_source_set_name(&source->base, "x11-shortcuts");
  // Attached to the default main context (null), so `read_events` and the handlers run on that
  // context's thread.
  g_source_attach(&source->base, nullptr);
  keyboard->source_ = source;
  return keyboard;
}

X11ShortcutKeyboard::X11ShortcutKeyboard(std::shared_ptr<X11Connection> connection)
    : connection_(std::move(connection)) {
  auto use = connection_->use();
  Display* display = use.display();
  // All grabs go on the default screen's root window, fixed at construction.
  root_ = DefaultRootWindow(display);
  lock_variants_ = lock_variants(display);
  // Without it a held key would arrive as a release and a press again and again, and push-to-talk
  // would stop at the first repeat.
  Bool detectable = False;
  // With detectable auto-repeat a held key sends only repeated presses, which `read_events` drops
  // because the key is already in `held_`.
  if (!XkbSetDetectableAutoRepeat(display, True, &detectable) || !detectable) {
    log::warn(LOG_TARGET,
              "the X server repeats held keys as releases: holding a shortcut's keys "
              "may end push-to-talk early");
  }
  (void)use.sync();
}

X11ShortcutKeyboard::~X11ShortcutKeyboard() {
  if (source_) {
    g_source_destroy(&source_->base);
    g_source_unref(&source_->base);
  }
}

std::expected<std::unique_ptr<ShortcutGrab>, std::string> X11ShortcutKeyboard::grab(
    const Accelerator& accelerator, KeyHandler on_key) {
  uint64_t id = 0;
  {
    auto use = connection_->use();
    Display* display = use.display();
    // An unknown name gives NoSymbol and an unmapped keysym gives keycode 0; both end up as the
    // same error.
    const std::string name = keysym_name(accelerator.key);
    const KeySym symbol = XStringToKeysym(name.c_str());
    const KeyCode keycode = symbol == NoSymbol ? 0 : XKeysymToKeycode(display, symbol);
    if (keycode == 0) {
      return std::unexpected("the keyboard has no key " + accelerator.key);
    }
    const unsigned modifiers = x11_modifiers(accelerator.modifiers);
    (void)use.take_error();
    // The error taken just above is discarded first, so that the sync result below comes from
    // these grabs.
    grab_variants(display, keycode, modifiers, true);
    if (const int error = use.sync(); error != 0) {
      // Some variants may have been granted before one failed, so every variant is let go of
      // again; BadAccess means another client already grabs that combination.
      grab_variants(display, keycode, modifiers, false);
      (void)use.sync();
      if (error == BadAccess) {
        return std::unexpected("another application holds " + accelerator.to_string());
      }
      return std::unexpected("the X server refused to grab " + accelerator.to_string() +
                             " (error " + std::to_string(error) + ")");
    }
    // Ids start at 1 and only grow, so an old handle's id never matches a later grab.
    id = next_id_++;
    grabbed_.push_back({id, keycode, modifiers, std::move(on_key)});
  }
  // The round trip may have queued events that the main context's poll would not see.
  g_main_context_wakeup(nullptr);
  // `weak_from_this` needs the keyboard to be owned by a shared_ptr, which `open` guarantees.
  return std::make_unique<Grab>(weak_from_this(), id);
}

void X11ShortcutKeyboard::release(uint64_t id) {
  auto use = connection_->use();
  // An id no longer recorded returns without any request to the server.
  const auto found = std::ranges::find(grabbed_, id, &Grabbed::id);
  if (found == grabbed_.end()) return;
  // The values are copied before the erase, which invalidates `found`.
  const auto [keycode, modifiers] = std::pair(found->keycode, found->modifiers);
  grabbed_.erase(found);
  // Dropping it from `held_` too means no Released report arrives for a shortcut let go of while
  // its key is down.
  std::erase_if(held_, [id](const Grabbed& held) { return held.id == id; });
  grab_variants(use.display(), keycode, modifiers, false);
  (void)use.sync();
}

void X11ShortcutKeyboard::grab_variants(Display* display, unsigned keycode, unsigned modifiers,
                                        bool grab) {
  // One request per lock variant: Control+Alt with 4 variants becomes 4 XGrabKey calls differing
  // only in their lock bits.
  for (const unsigned locks : lock_variants_) {
    if (grab) {
      XGrabKey(display, static_cast<int>(keycode), modifiers | locks, root_, False, GrabModeAsync,
               GrabModeAsync);
    } else {
      XUngrabKey(display, static_cast<int>(keycode), modifiers | locks, root_);
    }
  }
}

bool X11ShortcutKeyboard::has_queued_events() {
  auto use = connection_->use();
  // XQLength counts only events Xlib has already read into memory; it makes no round trip to the
  // server.
  return XQLength(use.display()) > 0;
}

void X11ShortcutKeyboard::read_events() {
  // Reports are collected first and the handlers are called only after the connection is released,
  // so a handler may grab or drop shortcuts, which take the connection themselves.
  std::vector<std::pair<KeyHandler, ShortcutState>> reports;
  {
    auto use = connection_->use();
    Display* display = use.display();
    // XPending reads whatever the socket has ready, so the loop drains both the socket and Xlib's
    // queue.
    while (XPending(display) > 0) {
      XEvent event;
      XNextEvent(display, &event);
      if (event.type != KeyPress && event.type != KeyRelease) continue;
      const unsigned keycode = event.xkey.keycode;
      // Held keys are matched by keycode alone, so a release counts whatever the modifier state
      // has become.
      const auto held = std::ranges::find(held_, keycode, &Grabbed::keycode);
      if (event.type == KeyRelease) {
        // The release ends the shortcut whatever modifiers were let go of first.
        if (held == held_.end()) continue;
        reports.emplace_back(held->on_key, ShortcutState::Released);
        held_.erase(held);
        continue;
      }
      if (held != held_.end()) continue;  // a held key repeating
      // Lock and other bits are masked off: Control with Caps Lock and Num Lock on, 4 | 2 | 16,
      // becomes 4 and matches a Control grab.
      const unsigned modifiers = event.xkey.state & SHORTCUT_MODIFIERS;
      const auto grabbed = std::ranges::find_if(grabbed_, [&](const Grabbed& candidate) {
        return candidate.keycode == keycode && candidate.modifiers == modifiers;
      });
      if (grabbed == grabbed_.end()) continue;
      // A copy is stored, so its handler stays reachable for the release even if the grab is
      // erased in between.
      held_.push_back(*grabbed);
      reports.emplace_back(grabbed->on_key, ShortcutState::Pressed);
    }
    // Errors of requests nobody waits on (a grab let go of twice) are dropped here.
    (void)use.take_error();
  }
  for (const auto& [on_key, state] : reports) on_key(state);
}

}  // namespace tarnwick::shell::gtk
