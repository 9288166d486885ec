#pragma once

#include <functional>
#include <string_view>

namespace tarnwick::shell {
class App;
}

namespace tarnwick::shell::gtk {

class WebWindow;

// The page operations that hand a window to the window manager, answered by the desktop in place
// of the registry-only ones: "window:start_dragging" (a move by the pointer from the page's
// press) and "window:internal_toggle_maximize". `find` looks a window up on the main thread.
void register_window_manager_operations(App& app, std::function<WebWindow*(std::string_view)> find);

}  // namespace tarnwick::shell::gtk
