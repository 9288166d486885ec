#pragma once

namespace tarnwick::shell {
class App;
}

namespace tarnwick::shell::headless {

// The control verbs that drive the displays and spaces stand-ins:
// - "screens.set" {"screens": [{"name", "frame": {"x","y","width","height"},
//   "visible": {"x","y","width","height"}, "scale", "inset", "left_ear": {"width","height"}|null,
//   "right_ear": {"width","height"}|null}], "main"?: index}: replaces the displays (global
//   coordinates, y up, logical points) and reports the screen change;
// - "space.change" {}: reports a change of the active space.
void register_screen_controls(App& app);

}  // namespace tarnwick::shell::headless
