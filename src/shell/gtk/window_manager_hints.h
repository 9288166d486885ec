#pragma once

#include "shell/windows.h"

namespace tarnwick::shell::gtk {

// What a window's registry state asks of the window manager. The panels' levels and behaviours
// are the app's platform values; a window manager knows only "above the others", "on every
// workspace" and whether a window takes the keyboard.

// Always above other windows: asked for, or a panel floating at a level above the normal one.
bool keeps_above(const WindowState& state);
// Can take the keyboard focus: every window but a panel whose class cannot become key.
bool takes_keyboard(const WindowState& state);
// Shown on every workspace: a panel whose behaviour lets it join all of them.
bool on_every_workspace(const WindowState& state);

}  // namespace tarnwick::shell::gtk
