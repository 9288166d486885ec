#pragma once

#include <expected>
#include <memory>
#include <string>

#include "shell/app.h"
#include "shell/backend.h"
#include "shell/page_assets.h"

namespace tarnwick::shell::gtk {

// True when a desktop session is there to show windows on.
bool display_present();

// The windowed backend: GTK windows with one WebKitGTK web view each, the pages served from the
// embedded assets on the app's own scheme, page calls through one script message handler and
// events back into the pages, the clipboard and native dialogs through GTK. With a channel (the
// JSON-lines one), it also hears and echoes as the headless backend does, and native dialogs go to
// it.
class Desktop final : public Backend {
 public:
  // Opens the display on the calling thread, which becomes the main thread. Fails when GTK
  // cannot.
  // The pages are served from `answer`.
  static std::expected<std::shared_ptr<Desktop>, std::string> open(std::shared_ptr<Backend> channel,
                                                                   AssetAnswer answer);
  ~Desktop() override;

  // GLib's main loop, which the app's main loop runs inside.
  std::shared_ptr<LoopDriver> loop_driver() override;
  // Takes over the clipboard, the screens and the X11 services and creates the app's windows,
  // hidden until shown. On the thread that called `open`.
  void attach(App& app) override;

  void deliver_event(const Event& event) override;
  void deliver_dialog(const nlohmann::json& dialog) override;
  // The window manager moves the window with the pointer from the page's press that is still held,
  // and maximises or restores it. Main thread.
  std::expected<void, std::string> begin_move_drag(App& app, std::string_view label) override;
  std::expected<void, std::string> toggle_maximize(App& app, std::string_view label) override;
  // Read from the window on screen, as the window manager framed, placed and sized it. Main thread.
  std::expected<WindowFrame, std::string> outer_frame(App& app, std::string_view label) override;
  std::expected<WindowFrame, std::string> inner_frame(App& app, std::string_view label) override;
  void on_ready(App& app) override;
  void shutdown() override;

  // Shows the window and asks the window manager to bring it to the front, un-minimised, with the
  // keyboard focus, each time it is called: whatever the registry believes, another window may
  // have come over it. The registry hears of the focus when the desktop gives it.
  std::expected<void, std::string> focus_window(App& app, std::string_view label) override;

  struct Impl;

 private:
  explicit Desktop(std::unique_ptr<Impl> impl);
  std::unique_ptr<Impl> impl_;
};

}  // namespace tarnwick::shell::gtk
