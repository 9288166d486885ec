#include "shell/gtk/x11_services.h"

#include <expected>
#include <memory>
#include <string>
#include <string_view>

#include "base/log.h"
#include "shell/app.h"
#include "shell/gtk/x11_connection.h"
#include "shell/gtk/x11_focus.h"
#include "shell/gtk/x11_focus_history.h"
#include "shell/gtk/x11_paste.h"
#include "shell/gtk/x11_shortcuts.h"
#include "shell/gtk/x11_windows.h"
#include "shell/shortcut_keys.h"

namespace tarnwick::shell::gtk {

namespace {

constexpr std::string_view LOG_TARGET = "tarnwick_lib::shell::gtk::x11";

std::expected<std::shared_ptr<X11FocusHistory>, std::string> watch_focus(
    std::shared_ptr<X11Windows> windows) {
  auto connection = X11Connection::open();
  if (!connection) return std::unexpected(connection.error());
  return X11FocusHistory::open(std::move(*connection), std::move(windows));
}

// Focus capture and the paste go together: re-activating a window is of no use without the keys
// that paste into it, so without XTest both keep their stand-ins (untrusted, the text stays on the
// clipboard).
void attach_focus_and_paste(platform::Platform& platform) {
  auto connection = X11Connection::open();
  if (!connection) {
    log::warn(LOG_TARGET, "{}: the paste stays the stand-in's", connection.error());
    return;
  }
  auto keys = X11KeyEvents::open(*connection);
  if (!keys) {
    log::warn(LOG_TARGET, "{}: the paste stays the stand-in's", keys.error());
    return;
  }
  auto windows = std::make_shared<X11Windows>(std::move(*connection));
  auto history = watch_focus(windows);
  if (!history) {
    log::warn(LOG_TARGET, "{}: a dictation started from one of the app's windows has no target",
              history.error());
  }
  platform.applications = std::make_shared<X11Applications>(windows);
  platform.accessibility =
      std::make_shared<X11Accessibility>(windows, history ? std::move(*history) : nullptr);
  platform.key_events = std::move(*keys);
}

}  // namespace

void attach_x11_services(App& app) {
  // The keyboard has a connection of its own: its events are read on the main thread, while
  // focus capture and the paste run on worker threads.
  auto connection = X11Connection::open();
  if (!connection) {
    log::warn(LOG_TARGET, "{}: the dictation shortcut and the paste stay stand-ins",
              connection.error());
    return;
  }
  use_shortcut_keyboard(app, X11ShortcutKeyboard::open(std::move(*connection)));
  attach_focus_and_paste(app.platform());
}

}  // namespace tarnwick::shell::gtk
