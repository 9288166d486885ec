#pragma once

namespace tarnwick::shell {
class App;
}

namespace tarnwick::shell::gtk {

// Puts the X11 desktop's services in place of the stand-ins: the keyboard the global shortcuts
// grab their keys on, the focused application's capture and re-activation, and the synthetic
// paste. Without an X display (a Wayland-only session) or an extension they need, those keep
// their stand-ins, with a warning. Before `App::run`, on the main thread.
void attach_x11_services(App& app);

}  // namespace tarnwick::shell::gtk
