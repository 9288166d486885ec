#pragma once

#include <string_view>

namespace tarnwick::shell {
class App;
struct RunEvent;
struct WindowEvent;
}  // namespace tarnwick::shell

namespace tarnwick {

// The run-loop events: Exit runs the exit clean-up; an exit request without a code is cancelled
// and becomes an orderly quit (one with a code goes ahead); Reopen with no window visible shows
// the main window. Main thread.
void handle_run_event(shell::App& app, shell::RunEvent& event);

// The main window's events: gaining the focus asks for an update check, and a close request only
// hides it, so the window lives for the whole process. The setup wizard closed on a desktop that
// cannot show the tray's item shows the main window. Other windows are left alone. Main thread.
void handle_window_event(shell::App& app, std::string_view label, shell::WindowEvent& event);

}  // namespace tarnwick
