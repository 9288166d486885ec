#pragma once

#include <cstdint>
#include <expected>
#include <string>
#include <string_view>
#include <vector>

#include "shell/tray.h"

namespace tarnwick::shell {
class App;
}

namespace tarnwick::tray {

// The program's one menu-bar status item: its icon, its clicks (left toggles the main window,
// right opens the context menu), the menu's actions and its removal at exit. Created on the main
// thread; `teardown` may be asked for from any thread and does its work on the main thread.

inline constexpr std::string_view TRAY_ID = "tarnwick-tray";
inline constexpr std::string_view TOOLTIP = "TarnWick";
inline constexpr std::string_view LOG_TARGET = "tarnwick_lib::tray";

// Loads, checks and applies the icon, creates the item and its handlers, and schedules one
// re-application of the icon 500 ms later (on the app's clock). A failure ends start-up. When the
// desktop reports that it cannot show the item, the main window is shown, unless the setup wizard
// is due. Main thread.
std::expected<void, std::string> create(shell::App& app);

// False once the desktop has reported that it cannot show the item (or when there is none).
bool item_shown(shell::App& app);

// Sets the icon as a template image, or as a plain one when the desktop refuses templates.
std::expected<void, std::string> apply_tray_icon(shell::TrayIcon& tray,
                                                 const shell::TrayImage& icon);

// Logs where the item sits, under `label`.
void log_tray_rect(const shell::TrayIcon& tray, std::string_view label);

// The context menu for `saved_recordings` kept recordings, in its fixed order.
std::vector<shell::MenuItem> context_menu(int64_t saved_recordings);
// Builds the context menu afresh and pops it up over the main window. Main thread.
void show_tray_context_menu(shell::App& app);
// What the items of the context menu do; any other id does nothing. Main thread.
void handle_menu_event(shell::App& app, std::string_view item_id);

// Removes the item; from another thread it waits, without a time limit, for the main thread.
void teardown(shell::App& app);
void teardown_on_main_thread(shell::App& app);

}  // namespace tarnwick::tray
