#pragma once

#include <string_view>

namespace tarnwick::shell {
class App;
}

namespace tarnwick::main_window {

// The main window (label "main") exists from start-up to exit; these operations only show and hide
// it, and give the app a Dock icon exactly while it is shown. The window is looked up by its label
// on every call. Callable from any thread: window and Dock requests run at once on the main thread
// and are posted to it from elsewhere without waiting; only `toggle_main`'s queries wait for their
// answers. Every failure is reported to the log only.

// Dock icon on, the window un-minimised, shown and focused, the page sent Home ("tray:navigate"
// "home", then "panel:show"), and an update check requested.
void show_main(shell::App& app);
// The window hidden and the Dock icon off, even when the hide request fails.
void hide_main(shell::App& app);
// Hides the window when it is visible and focused; shows it in every other case.
void toggle_main(shell::App& app);
// The activation policy: Regular (Dock icon) when `visible`, Accessory otherwise.
void set_dock_presence(shell::App& app, bool visible);

inline constexpr std::string_view MAIN_WINDOW = "main";
inline constexpr std::string_view LOG_TARGET = "tarnwick_lib::main_window";

}  // namespace tarnwick::main_window
