#pragma once

#include <expected>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>

#include "shell/config.h"
#include "shell/event_bus.h"
#include "shell/loop_driver.h"

namespace tarnwick::shell {

class App;

// A window's outer frame, frame decorations included, in logical points.
struct WindowFrame {
  double x = 0;
  double y = 0;
  double width = 0;
  double height = 0;

  bool operator==(const WindowFrame&) const = default;
};

// The answer of a window operation for a label no window has: "window not found: <label>".
std::string window_not_found(std::string_view label);

// What the shell's facade stands on: the one place where the windows, the pages, the tray, the
// shortcuts, the clipboard, the screens, the dialogs, the opener and the loop meet the desktop, or
// the headless backend's stand-ins for it. The facade (`App`) reaches its backend only through
// this. Every member has a default: the pages reach nothing, and each window operation keeps the
// window's state in the app's window registry, as the headless backend does; a windowed backend
// overrides what it shows on screen (the registry's observer shows the rest).
class Backend {
 public:
  virtual ~Backend() = default;

  // Loop: the desktop's own event loop that the main loop runs inside; none when the main loop
  // waits on its own queue.
  virtual std::shared_ptr<LoopDriver> loop_driver() { return nullptr; }
  // Takes over what the backend provides for the app (the realisation of its windows, the tray,
  // the clipboard, the screens, the shortcuts, the opener and the control verbs only it answers).
  // Called once by the builder, on the thread that becomes the main thread, before `App::run`.
  virtual void attach(App& app) { (void)app; }
  // Called once the setup step has run and the app takes calls.
  virtual void on_ready(App& app) { (void)app; }
  // Called first when the app is destroyed: nothing may reach the app afterwards.
  virtual void shutdown() {}

  // Pages: one event to the pages it names (all without a target). Any thread.
  virtual void deliver_event(const Event& event) { (void)event; }
  // Dialogs: presents a native dialog described as Dialogs::Presenter says. Any thread.
  virtual void deliver_dialog(const nlohmann::json& dialog) { (void)dialog; }

  // Windows, on the main thread. Each fails with `window_not_found` for an unknown label.
  // Realises a window declared at run time (an existing label is left as it is).
  virtual std::expected<void, std::string> realize_window(App& app, const WindowConfig& config);
  // Shows the window, un-minimised and raised, and gives it the keyboard focus.
  virtual std::expected<void, std::string> focus_window(App& app, std::string_view label);
  // Keeps the window above the others (or not).
  virtual std::expected<void, std::string> set_keep_above(App& app, std::string_view label,
                                                          bool above);
  // Whether a click may give the window the keyboard focus.
  virtual std::expected<void, std::string> set_focusable(App& app, std::string_view label,
                                                         bool focusable);
  virtual std::expected<void, std::string> set_skip_taskbar(App& app, std::string_view label,
                                                            bool skip);
  // Shows the window on every workspace (or on its own only).
  virtual std::expected<void, std::string> set_sticky(App& app, std::string_view label,
                                                      bool sticky);
  // Lets the mouse pass through the window to whatever lies below (or not).
  virtual std::expected<void, std::string> set_click_through(App& app, std::string_view label,
                                                             bool through);
  // Lets the pointer move the window from the press that is going on, as a title bar would.
  virtual std::expected<void, std::string> begin_move_drag(App& app, std::string_view label);
  virtual std::expected<void, std::string> toggle_maximize(App& app, std::string_view label);
  // Where the window is and how large, as the desktop shows it: the outer frame with the window
  // manager's decorations, and the inside the page fills. Without a desktop, or while the window is
  // not on screen, both are the registry's place and size.
  virtual std::expected<WindowFrame, std::string> outer_frame(App& app, std::string_view label);
  virtual std::expected<WindowFrame, std::string> inner_frame(App& app, std::string_view label);
  virtual std::expected<void, std::string> set_outer_position(App& app, std::string_view label,
                                                              double x, double y);
  virtual std::expected<void, std::string> set_outer_size(App& app, std::string_view label,
                                                          double width, double height);
};

}  // namespace tarnwick::shell
