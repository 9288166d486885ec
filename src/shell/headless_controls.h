#pragma once

namespace tarnwick::shell {

class App;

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
// Registered by the App itself.
void register_shell_controls(App& app);

}  // namespace tarnwick::shell
