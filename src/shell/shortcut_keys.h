#pragma once

#include <expected>
#include <memory>
#include <string>
#include <string_view>

#include "shell/global_shortcuts.h"

namespace tarnwick::shell {

class App;
class ShortcutKeyboard;

// The global shortcuts with the desktop's keyboard behind them. Once the desktop gave the app a
// keyboard (`use_shortcut_keyboard`), registering a shortcut here also grabs its keys there, and
// their presses and releases are delivered through the facility as its own; unregistering lets
// the keys go, and so does the app's end. Without a keyboard (headless) these are the facility's
// register and unregister. Thread-safe.

// REQUIRES: before any shortcut is registered here.
void use_shortcut_keyboard(App& app, std::shared_ptr<ShortcutKeyboard> keyboard);

// Fails as the facility does, or with the keyboard's reason when it cannot grab the keys; the
// shortcut is then not registered.
std::expected<void, std::string> register_global_shortcut(App& app, std::string_view accelerator,
                                                          GlobalShortcuts::Handler handler);
std::expected<void, std::string> unregister_global_shortcut(App& app, std::string_view accelerator);

}  // namespace tarnwick::shell
