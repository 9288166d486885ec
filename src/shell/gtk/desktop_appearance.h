#pragma once

namespace tarnwick::shell {
class App;
}

namespace tarnwick::shell::gtk {

// The app's look on the desktop: its icon on every window that has none of its own, and the theme
// the pages choose ("app:set_theme": "light", "dark", or null for the system's) applied to GTK,
// which the windows and the pages' colour scheme follow. On the main thread, once GTK is up.
void attach_desktop_appearance(App& app);

}  // namespace tarnwick::shell::gtk
