#pragma once

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <expected>
#include <filesystem>
#include <functional>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>

#include "shell/backend.h"
#include "shell/config.h"
#include "shell/gtk/focus_through_grabs.h"
#include "shell/gtk/gobject_ptr.h"
#include "shell/gtk/opaque_window_mark.h"
#include "shell/gtk/x11_focus_moves.h"
#include "shell/windows.h"

namespace tarnwick::shell::gtk {

// What the desktop tells the shell about one window.
struct WebWindowCallbacks {
  // A page call, as the JSON text the page posted, with the address of the page that sent it.
  std::function<void(const std::string& message, const std::string& page_uri)> on_message;
  std::function<void(bool focused)> on_focus;
  std::function<void()> on_close_requested;
  // Logical points, as the desktop placed and sized the window.
  std::function<void(double x, double y, double width, double height)> on_geometry;
  // Where the desktop's origin (the primary display's top-left corner, where the shell's positions
  // count from) lies in the screen's root coordinates, in points.
  std::function<GdkPoint()> desktop_origin;
};

// One declared window: a GTK window holding one web view. Main thread only.
class WebWindow {
 public:
  using JsonResult = std::expected<nlohmann::json, std::string>;
  using JsonCallback = std::move_only_function<void(JsonResult)>;
  // Evaluations asked and not answered yet.
  struct PendingEvaluations;

  // `related` shares its web process when given.
  WebWindow(const WindowConfig& config, WebKitWebContext* context, WebKitWebView* related,
            const std::string& bridge_script, WebWindowCallbacks callbacks);
  ~WebWindow();
  WebWindow(const WebWindow&) = delete;
  WebWindow& operator=(const WebWindow&) = delete;

  WebKitWebView* view() const { return view_; }
  void load(const std::string& uri);
  // Shows `state` on screen: only what differs from what was shown last.
  void apply(const WindowState& state);

  // Whether the window is shown and mapped, whatever the registry asked for.
  bool on_screen() const;
  // Where the window manager shows the window, in points from the desktop's origin: its outer
  // frame (decorations included; a move puts its corner where asked) and its inside. None while
  // the window is not on screen.
  struct ShownFrames {
    WindowFrame outer;
    WindowFrame inner;
  };
  std::optional<ShownFrames> shown_frames() const;
  // Shows the window in front with the keyboard focus, out of minimised if it was.
  void present();

  // Hands the window to the window manager to be moved by the pointer, from the page's last
  // button press. False when no press is held (the button was let go first).
  bool begin_move_drag();
  void toggle_maximize();

  // Runs `script` for its effect; nothing comes back.
  void run_script(const std::string& script);
  // The JSON value of the expression `js`, promises awaited. Always answered: with an error when
  // the page is replaced or its process ends before the value comes.
  void evaluate(const std::string& js, JsonCallback done);
  // Writes a PNG of the web view's visible part.
  void snapshot(std::filesystem::path path, JsonCallback done);

 private:
  static void on_script_message(WebKitUserContentManager*, WebKitJavascriptResult* result,
                                gpointer self);
  static gboolean on_delete(GtkWidget*, GdkEvent*, gpointer self);
  static gboolean on_focus_in(GtkWidget*, GdkEvent*, gpointer self);
  static gboolean on_focus_out(GtkWidget*, GdkEvent*, gpointer self);
  static gboolean on_configure(GtkWidget*, GdkEventConfigure* event, gpointer self);
  static void on_realize(GtkWidget*, gpointer self);
  static gboolean on_button(GtkWidget*, GdkEventButton* event, gpointer self);
  static gboolean on_script_dialog(WebKitWebView*, WebKitScriptDialog* dialog, gpointer self);
  static void on_load_changed(WebKitWebView*, WebKitLoadEvent event, gpointer self);
  static void on_web_process_terminated(WebKitWebView*, WebKitWebProcessTerminationReason,
                                        gpointer self);
  void apply_input_shape();
  void move_to(double x, double y);
  // Tells the shell where the window manager shows the window, while it is on screen.
  void report_place();
  // Asks the window manager, as a user's action would, to make the mapped window the active one.
  void activate();
  static gboolean on_map(GtkWidget*, GdkEvent*, gpointer self);
  // Tells the shell a change of the keyboard focus, when there is one.
  void report_focus(std::optional<bool> focused);

  std::string label_;
  WebWindowCallbacks callbacks_;
  GObjectPtr<WebKitUserContentManager> content_;
  GtkWidget* window_;    // owned: destroyed with this
  WebKitWebView* view_;  // owned by window_
  std::optional<WindowState> shown_;
  bool panel_ = false;
  // The window manager places a centred window at its first show.
  bool centred_ = false;
  // Whether the window has a place of its own (given, or where it was last shown): shown again, it
  // goes back there instead of being placed afresh, as GTK does a window it unmapped.
  bool placed_ = false;
  // Presented before the window manager had mapped it: it is activated once mapped.
  bool activate_when_mapped_ = false;
  // Mapped by the server since it was last shown, so framed and placed by the window manager: a
  // window shown again stands, until then, where the window manager left it when it was hidden.
  bool framed_ = false;
  struct EventFree {
    void operator()(GdkEvent* event) const { gdk_event_free(event); }
  };
  using HeldEvent = std::unique_ptr<GdkEvent, EventFree>;
  // Lets the view hear `press` let go, as it does not once the window manager has the pointer.
  void end_press_in_view(const GdkEvent& press);
  // The page's button press being held, which a drag starts from; none once let go.
  HeldEvent press_;
  // Shared with WebKit's callbacks, which may come after the window is gone.
  std::shared_ptr<PendingEvaluations> evaluations_;
  FocusThroughGrabs focus_;
  // The server's focus moves of the realised window.
  std::unique_ptr<X11FocusMoves> focus_moves_;
  // Tells a frameless, transparent window's page where the screen is not composited.
  std::unique_ptr<OpaqueWindowMark> opaque_mark_;
};

}  // namespace tarnwick::shell::gtk
