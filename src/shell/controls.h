#pragma once

#include <expected>
#include <functional>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>
#include <vector>

#include "shell/tray.h"

namespace tarnwick::shell {
class App;
}

namespace tarnwick::shell::controls {

// The control verbs that play what the desktop would deliver to the shell:
// - "deep_link" {"urls": [text]}: the deep-link facility hands over links of the app's scheme
//   (broadcast as "deep-link://new-url" with the list);
// - "run_event" {"kind": "exit_requested"|"reopen", "code"?: int}: a run-loop event;
// - "window.state" {"label"} → {"visible", "focused", "x", "y", "width", "height", "title", "url",
//   "resizable", "decorations", "always_on_top", "skip_taskbar", "transparent", "min_width",
//   "min_height" (null when none), "click_through", "panel"}; sizes and positions in logical
//   points; "window not found: <label>" for an unknown label;
// - "window.event" {"label", "kind": "focused"|"blurred"|"close_requested"}: a window event;
// - "tray.click" {"button": "left"|"right"} clicks the first status item and answers
//   {"menu": the menu it popped up, or null}; {"item": id} chooses a native menu item.
// Both backends answer them; registered by the App itself.
void register_shell_controls(App& app);

// A menu as the tray controls list it: {"id", "label", "enabled"} per item, {"separator": true}
// per separator line.
nlohmann::json menu_json(const std::vector<MenuItem>& menu);

// The text member `key` of a control verb's fields, or why the verb cannot run without it.
std::expected<std::string, std::string> text_argument(const nlohmann::json& args, const char* key,
                                                      std::string_view verb);

// Whether the window `label` is on screen, asked on the main thread.
using VisibilityProbe = std::function<bool(std::string_view label)>;

// The "window.state" answer. A backend that puts windows on a real screen passes `shown`, so that
// "visible" says what the screen shows rather than what the registry asked for.
std::expected<nlohmann::json, std::string> window_state(App& app, const nlohmann::json& args,
                                                        const VisibilityProbe& shown = {});

}  // namespace tarnwick::shell::controls
