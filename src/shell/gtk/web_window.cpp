#include "shell/gtk/web_window.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <map>
#include <memory>
#include <optional>
#include <utility>

#include "base/json_input.h"
#include "base/log.h"
#include "shell/gtk/page_bridge_script.h"
#include "shell/gtk/window_manager_hints.h"

// Last: Xlib defines macros (None, Bool, Status) that the headers above use as names.
#include <gdk/gdkx.h>

namespace tarnwick::shell::gtk {

namespace {

// GTK takes places and sizes as ints. The registry's doubles are held to the displays where they
// come in, but with no display known there is nothing to hold a place to: the nearest int stands
// in for one beyond, where a plain conversion would be undefined.
int whole_pixels(double value) {
  constexpr double lowest = std::numeric_limits<int>::min();
  constexpr double highest = std::numeric_limits<int>::max();
  return static_cast<int>(std::clamp(std::round(value), lowest, highest));
}

}  // namespace

// WebKit drops an evaluation with the document it ran in, without a word: those still waiting
// when the document goes are answered here instead. Main thread only.
struct WebWindow::PendingEvaluations {
  std::map<uint64_t, JsonCallback> waiting;
  uint64_t next = 0;

  uint64_t add(JsonCallback done) {
    waiting.emplace(++next, std::move(done));
    return next;
  }

  std::optional<JsonCallback> take(uint64_t id) {
    auto found = waiting.extract(id);
    if (!found) return std::nullopt;
    return std::move(found.mapped());
  }

  void fail_all(const std::string& reason) {
    auto dropped = std::exchange(waiting, {});
    for (auto& [id, done] : dropped) done(std::unexpected(reason));
  }
};

namespace {

constexpr const char* PAGE_REPLACED = "the page was replaced before answering";
constexpr std::string_view LOG_TARGET = "tarnwick_lib::shell::gtk";

struct JsonTask {
  WebWindow::JsonCallback done;
  std::filesystem::path path;
};

std::unique_ptr<JsonTask> take_task(gpointer data) {
  return std::unique_ptr<JsonTask>(static_cast<JsonTask*>(data));
}

WebWindow::JsonResult value_as_json(JSCValue* value) {
  if (!value || jsc_value_is_undefined(value)) return nlohmann::json(nullptr);
  GText text(jsc_value_to_json(value, 0));
  if (!text) return nlohmann::json(nullptr);
  auto parsed = json_input::parse(text.get());
  if (!parsed) return std::unexpected(parsed.error().message);
  return std::move(*parsed);
}

struct Evaluation {
  std::shared_ptr<WebWindow::PendingEvaluations> pending;
  uint64_t id;
};

void evaluated(GObject* source, GAsyncResult* result, gpointer data) {
  std::unique_ptr<Evaluation> evaluation(static_cast<Evaluation*>(data));
  GError* error = nullptr;
  GObjectPtr<JSCValue> value(webkit_web_view_call_async_javascript_function_finish(
      WEBKIT_WEB_VIEW(source), result, &error));
  auto done = evaluation->pending->take(evaluation->id);
  if (!done) {
    if (error) g_error_free(error);
    return;
  }
  if (!value) {
    (*done)(std::unexpected(take_error(error)));
    return;
  }
  (*done)(value_as_json(value.get()));
}

struct SurfaceDestroy {
  void operator()(cairo_surface_t* surface) const { cairo_surface_destroy(surface); }
};

void snapshot_taken(GObject* source, GAsyncResult* result, gpointer data) {
  auto task = take_task(data);
  GError* error = nullptr;
  std::unique_ptr<cairo_surface_t, SurfaceDestroy> surface(
      webkit_web_view_get_snapshot_finish(WEBKIT_WEB_VIEW(source), result, &error));
  if (!surface) {
    task->done(std::unexpected(take_error(error)));
    return;
  }
  const auto status = cairo_surface_write_to_png(surface.get(), task->path.c_str());
  if (status != CAIRO_STATUS_SUCCESS) {
    task->done(std::unexpected(std::string(cairo_status_to_string(status))));
    return;
  }
  task->done(nlohmann::json(nullptr));
}

}  // namespace

WebWindow::WebWindow(const WindowConfig& config, WebKitWebContext* context, WebKitWebView* related,
                     const std::string& bridge_script, WebWindowCallbacks callbacks)
    : label_(config.label),
      callbacks_(std::move(callbacks)),
      content_(webkit_user_content_manager_new()),
      window_(gtk_window_new(GTK_WINDOW_TOPLEVEL)),
      panel_(!config.decorations && config.skip_taskbar),
      centred_(config.center),
      evaluations_(std::make_shared<PendingEvaluations>()) {
  const std::string own_pages = bridge_page_pattern();
  const gchar* const allowed[] = {own_pages.c_str(), nullptr};
  // A boxed type, not a GObject: it has reference counting of its own.
  const std::unique_ptr<WebKitUserScript, decltype(&webkit_user_script_unref)> script(
      webkit_user_script_new(bridge_script.c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                             WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, allowed, nullptr),
      webkit_user_script_unref);
  webkit_user_content_manager_add_script(content_.get(), script.get());
  const std::string handler(MESSAGE_HANDLER);
  webkit_user_content_manager_register_script_message_handler(content_.get(), handler.c_str());
  g_signal_connect(content_.get(), ("script-message-received::" + handler).c_str(),
                   G_CALLBACK(on_script_message), this);

  // The pages are small and mostly still: drawn without the GL compositor, the main window shows
  // in about a third of the time and the web process holds about 50 MB less, and without a GPU
  // (software GL) the compositor is slower still.
  const GObjectPtr<WebKitSettings> settings(webkit_settings_new_with_settings(
      "hardware-acceleration-policy", WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER, nullptr));
  // A related view brings its context (and its web process) along; WebKit refuses both at once.
  view_ = WEBKIT_WEB_VIEW(
      related
          ? g_object_new(WEBKIT_TYPE_WEB_VIEW, "settings", settings.get(), "user-content-manager",
                         content_.get(), "related-view", related, nullptr)
          : g_object_new(WEBKIT_TYPE_WEB_VIEW, "settings", settings.get(), "web-context", context,
                         "user-content-manager", content_.get(), nullptr));
  gtk_window_set_title(GTK_WINDOW(window_), config.title.c_str());
  gtk_window_set_default_size(GTK_WINDOW(window_), static_cast<int>(config.width),
                              static_cast<int>(config.height));
  if (config.center) gtk_window_set_position(GTK_WINDOW(window_), GTK_WIN_POS_CENTER);
  // Every window can take the keyboard; those not focused when created do not take it as they
  // show. Which panels can take it at all is the registry's to say once they are panels.
  gtk_window_set_focus_on_map(GTK_WINDOW(window_), config.focus);
  if (config.transparent && !config.decorations) {
    // Frameless panels draw only what their page draws; where the screen is not composited, the
    // page is told to draw all of the window.
    if (GdkVisual* visual = gdk_screen_get_rgba_visual(gtk_widget_get_screen(window_))) {
      gtk_widget_set_visual(window_, visual);
    }
    gtk_widget_set_app_paintable(window_, TRUE);
    const GdkRGBA clear{0, 0, 0, 0};
    webkit_web_view_set_background_color(view_, &clear);
    opaque_mark_ = std::make_unique<OpaqueWindowMark>(window_, view_, content_.get(), own_pages);
  }
  if (panel_) {
    gtk_window_set_skip_pager_hint(GTK_WINDOW(window_), TRUE);
    gtk_window_set_type_hint(GTK_WINDOW(window_), GDK_WINDOW_TYPE_HINT_UTILITY);
    gtk_window_stick(GTK_WINDOW(window_));
  }
  // A view asking for no size at all would have GTK make a window that cannot be resized at least
  // 200 pixels each way, whatever size it is given.
  gtk_widget_set_size_request(GTK_WIDGET(view_), 1, 1);
  gtk_container_add(GTK_CONTAINER(window_), GTK_WIDGET(view_));
  gtk_widget_show(GTK_WIDGET(view_));
  g_signal_connect(window_, "delete-event", G_CALLBACK(on_delete), this);
  g_signal_connect(window_, "focus-in-event", G_CALLBACK(on_focus_in), this);
  g_signal_connect(window_, "focus-out-event", G_CALLBACK(on_focus_out), this);
  g_signal_connect(window_, "configure-event", G_CALLBACK(on_configure), this);
  g_signal_connect(window_, "realize", G_CALLBACK(on_realize), this);
  g_signal_connect(window_, "map-event", G_CALLBACK(on_map), this);
  g_signal_connect(view_, "button-press-event", G_CALLBACK(on_button), this);
  g_signal_connect(view_, "button-release-event", G_CALLBACK(on_button), this);
  g_signal_connect(view_, "script-dialog", G_CALLBACK(on_script_dialog), this);
  g_signal_connect(view_, "load-changed", G_CALLBACK(on_load_changed), this);
  g_signal_connect(view_, "web-process-terminated", G_CALLBACK(on_web_process_terminated), this);
}

WebWindow::~WebWindow() {
  focus_moves_.reset();
  opaque_mark_.reset();
  g_signal_handlers_disconnect_by_data(content_.get(), this);
  g_signal_handlers_disconnect_by_data(window_, this);
  g_signal_handlers_disconnect_by_data(view_, this);
  gtk_widget_destroy(window_);
  evaluations_->fail_all("the window was closed before answering");
}

void WebWindow::load(const std::string& uri) { webkit_web_view_load_uri(view_, uri.c_str()); }

void WebWindow::apply(const WindowState& state) {
  GtkWindow* window = GTK_WINDOW(window_);
  const bool first = !shown_;
  WindowState before;
  if (shown_) {
    before = *shown_;
  } else {
    before.visible = !state.visible;
  }
  shown_ = state;
  const auto changed = [&](auto&& read) { return first || read(before) != read(state); };
  if (changed([](const WindowState& s) { return s.title; })) {
    gtk_window_set_title(window, state.title.c_str());
  }
  if (changed([](const WindowState& s) { return s.resizable; })) {
    gtk_window_set_resizable(window, state.resizable);
    // The size the program held a fixed window at would stay the user's minimum.
    if (state.resizable) gtk_widget_set_size_request(window_, -1, -1);
  }
  if (changed([](const WindowState& s) { return s.decorations; })) {
    gtk_window_set_decorated(window, state.decorations);
  }
  if (changed(keeps_above)) gtk_window_set_keep_above(window, keeps_above(state));
  if (changed([](const WindowState& s) { return s.skip_taskbar; })) {
    gtk_window_set_skip_taskbar_hint(window, state.skip_taskbar);
  }
  if (changed(takes_keyboard)) gtk_window_set_accept_focus(window, takes_keyboard(state));
  if (changed(on_every_workspace)) {
    if (on_every_workspace(state)) {
      gtk_window_stick(window);
    } else if (!panel_) {
      gtk_window_unstick(window);
    }
  }
  if (changed([](const WindowState& s) { return std::pair(s.min_width, s.min_height); })) {
    GdkGeometry hints{};
    hints.min_width = static_cast<int>(state.min_width.value_or(0));
    hints.min_height = static_cast<int>(state.min_height.value_or(0));
    gtk_window_set_geometry_hints(window, nullptr, &hints, GDK_HINT_MIN_SIZE);
  }
  if (!first && (before.width != state.width || before.height != state.height) && state.width > 0 &&
      state.height > 0) {
    const int width = whole_pixels(state.width);
    const int height = whole_pixels(state.height);
    // GTK never makes a window that cannot be resized smaller than its default size.
    gtk_window_set_default_size(window, width, height);
    if (!state.resizable) {
      // Asked as the window's own size request, the size becomes the window's minimum and maximum:
      // GTK's later requests and the window manager both keep to it. A resize request alone is
      // lost when the window manager's notice of an earlier change (the restack of the click that
      // opened a menu) arrives just after it: GTK takes that notice as the answer.
      gtk_widget_set_size_request(window_, width, height);
    }
    gtk_window_resize(window, width, height);
  }
  // A window not centred by the window manager is shown where the registry has it from the first.
  if ((first && !centred_) || (!first && (before.x != state.x || before.y != state.y))) {
    move_to(state.x, state.y);
  }
  if (first || before.click_through != state.click_through) apply_input_shape();
  if (before.visible != state.visible) {
    // GTK places a window it unmapped afresh (centred, for the main window) when it shows again.
    if (state.visible && placed_) move_to(state.x, state.y);
    if (!state.visible) {
      activate_when_mapped_ = false;
      framed_ = false;
      gtk_widget_hide(window_);
    } else if (state.focused && takes_keyboard(state)) {
      present();
    } else {
      // Shown without taking the keyboard from the window that has it.
      gtk_window_set_focus_on_map(window, FALSE);
      gtk_widget_show(window_);
    }
  } else if (state.visible && state.focused && !before.focused && takes_keyboard(state)) {
    present();
  } else if (state.visible && keeps_above(state)) {
    // A floating window shown again (ordered front) or placed anew comes to the front of the
    // windows kept above, as it would of its level.
    if (GdkWindow* surface = gtk_widget_get_window(window_)) gdk_window_raise(surface);
  }
}

void WebWindow::move_to(double x, double y) {
  placed_ = true;
  const GdkPoint origin = callbacks_.desktop_origin ? callbacks_.desktop_origin() : GdkPoint{0, 0};
  // Past the primary display's origin in the wider type, so that no sum overflows either.
  const auto from_origin = [](double at, int start) {
    return whole_pixels(at + static_cast<double>(start));
  };
  gtk_window_move(GTK_WINDOW(window_), from_origin(x, origin.x), from_origin(y, origin.y));
}

void WebWindow::present() {
  GtkWindow* window = GTK_WINDOW(window_);
  gtk_window_set_focus_on_map(window, TRUE);
  if (gtk_widget_get_mapped(window_)) {
    activate();
    return;
  }
  // A window manager may map a window without giving it the focus (openbox does so for a window
  // kept off the task bar, as the main window is), and a minimised one is not mapped at all: the
  // activation is asked for once the window is on screen.
  activate_when_mapped_ = true;
  gtk_widget_show(window_);
  gtk_window_deiconify(window);
}

void WebWindow::activate() {
  GdkWindow* surface = gtk_widget_get_window(window_);
  if (surface && GDK_IS_X11_WINDOW(surface)) {
    // The window manager weighs a request by its time against the user's last action elsewhere:
    // the server's present time is what the user's own click on the tray would carry.
    gtk_window_present_with_time(GTK_WINDOW(window_), gdk_x11_get_server_time(surface));
  } else {
    gtk_window_present(GTK_WINDOW(window_));
  }
}

gboolean WebWindow::on_map(GtkWidget*, GdkEvent*, gpointer self) {
  auto& window = *static_cast<WebWindow*>(self);
  window.framed_ = true;
  // The window manager may have placed it before the server reported it mapped.
  window.report_place();
  if (std::exchange(window.activate_when_mapped_, false)) window.activate();
  return FALSE;
}

bool WebWindow::begin_move_drag() {
  if (!press_) return false;
  const HeldEvent press = std::move(press_);
  const GdkEventButton& held = press->button;
  gtk_window_begin_move_drag(GTK_WINDOW(window_), static_cast<int>(held.button),
                             static_cast<int>(held.x_root), static_cast<int>(held.y_root),
                             held.time);
  end_press_in_view(*press);
  return true;
}

void WebWindow::end_press_in_view(const GdkEvent& press) {
  // The window manager takes the pointer for the move, so the button is let go to it, never to
  // the view: the page would hold the press and take the next one for a second button of it,
  // which starts no drag. The release is heard outside the page, so that it clicks nothing: the
  // move was no click on what was pressed.
  const HeldEvent release(gdk_event_copy(&press));
  GdkEventButton& button = release->button;
  button.type = GDK_BUTTON_RELEASE;
  if (button.button >= 1 && button.button <= 5) {
    button.state =
        static_cast<GdkModifierType>(button.state | (GDK_BUTTON1_MASK << (button.button - 1)));
  }
  button.x_root -= button.x + 1;
  button.y_root -= button.y + 1;
  button.x = -1;
  button.y = -1;
  gtk_widget_event(GTK_WIDGET(view_), release.get());
}

void WebWindow::toggle_maximize() {
  GtkWindow* window = GTK_WINDOW(window_);
  if (gtk_window_is_maximized(window)) {
    gtk_window_unmaximize(window);
  } else {
    gtk_window_maximize(window);
  }
}

gboolean WebWindow::on_button(GtkWidget*, GdkEventButton* event, gpointer self) {
  auto& window = *static_cast<WebWindow*>(self);
  if (event->type == GDK_BUTTON_PRESS) {
    window.press_.reset(gdk_event_copy(reinterpret_cast<GdkEvent*>(event)));
  } else if (event->type == GDK_BUTTON_RELEASE) {
    window.press_.reset();
  }
  return FALSE;  // the page hears it too
}

void WebWindow::apply_input_shape() {
  GdkWindow* surface = gtk_widget_get_window(window_);
  if (!surface || !shown_) return;
  if (shown_->click_through) {
    // An empty input shape lets every pointer event through to what lies below.
    cairo_region_t* empty = cairo_region_create();
    gdk_window_input_shape_combine_region(surface, empty, 0, 0);
    cairo_region_destroy(empty);
  } else {
    gdk_window_input_shape_combine_region(surface, nullptr, 0, 0);
  }
}

bool WebWindow::on_screen() const {
  return gtk_widget_get_visible(window_) && gtk_widget_get_mapped(window_);
}

std::optional<WebWindow::ShownFrames> WebWindow::shown_frames() const {
  GdkWindow* surface = gtk_widget_get_window(window_);
  // Until the server reports the window mapped, the window manager has not framed and placed it:
  // what GTK asked for is not yet where it is. GDK's own state is no sign of it, as GDK takes a
  // shown window out of the withdrawn state as soon as it is asked to map it.
  if (!surface || !framed_ || !gtk_widget_get_mapped(window_)) return std::nullopt;
  const GdkPoint origin = callbacks_.desktop_origin ? callbacks_.desktop_origin() : GdkPoint{0, 0};
  GdkRectangle outer{};
  gdk_window_get_frame_extents(surface, &outer);
  int inner_x = 0;
  int inner_y = 0;
  gdk_window_get_origin(surface, &inner_x, &inner_y);
  const auto from_origin = [](int at, int start) {
    return static_cast<double>(at) - static_cast<double>(start);
  };
  return ShownFrames{.outer = {from_origin(outer.x, origin.x), from_origin(outer.y, origin.y),
                               static_cast<double>(outer.width), static_cast<double>(outer.height)},
                     .inner = {from_origin(inner_x, origin.x), from_origin(inner_y, origin.y),
                               static_cast<double>(gdk_window_get_width(surface)),
                               static_cast<double>(gdk_window_get_height(surface))}};
}

void WebWindow::run_script(const std::string& script) {
  webkit_web_view_evaluate_javascript(view_, script.c_str(), static_cast<gssize>(script.size()),
                                      nullptr, nullptr, nullptr, nullptr, nullptr);
}

void WebWindow::evaluate(const std::string& js, JsonCallback done) {
  const std::string body = "return await (\n" + js + "\n);";
  const uint64_t id = evaluations_->add(std::move(done));
  webkit_web_view_call_async_javascript_function(
      view_, body.c_str(), static_cast<gssize>(body.size()), nullptr, nullptr, nullptr, nullptr,
      evaluated, new Evaluation{evaluations_, id});
}

void WebWindow::snapshot(std::filesystem::path path, JsonCallback done) {
  webkit_web_view_get_snapshot(view_, WEBKIT_SNAPSHOT_REGION_VISIBLE, WEBKIT_SNAPSHOT_OPTIONS_NONE,
                               nullptr, snapshot_taken,
                               new JsonTask{std::move(done), std::move(path)});
}

void WebWindow::on_script_message(WebKitUserContentManager*, WebKitJavascriptResult* result,
                                  gpointer self) {
  auto& window = *static_cast<WebWindow*>(self);
  JSCValue* value = webkit_javascript_result_get_js_value(result);
  if (!value || !jsc_value_is_string(value)) return;
  GText text(jsc_value_to_string(value));
  const char* uri = webkit_web_view_get_uri(window.view_);
  if (window.callbacks_.on_message) window.callbacks_.on_message(text.get(), uri ? uri : "");
}

gboolean WebWindow::on_delete(GtkWidget*, GdkEvent*, gpointer self) {
  auto& window = *static_cast<WebWindow*>(self);
  if (window.callbacks_.on_close_requested) window.callbacks_.on_close_requested();
  // The shell decides: the window goes only when its registry entry does.
  return TRUE;
}

gboolean WebWindow::on_focus_in(GtkWidget*, GdkEvent*, gpointer self) {
  auto& window = *static_cast<WebWindow*>(self);
  window.report_focus(window.focus_.toolkit_moved(true));
  return FALSE;
}

gboolean WebWindow::on_focus_out(GtkWidget*, GdkEvent*, gpointer self) {
  auto& window = *static_cast<WebWindow*>(self);
  window.report_focus(window.focus_.toolkit_moved(false));
  return FALSE;
}

void WebWindow::report_focus(std::optional<bool> focused) {
  if (!focused) return;
  // Known before the registry hears it, so that its echo does not present the window again.
  if (shown_) shown_->focused = *focused;
  if (callbacks_.on_focus) callbacks_.on_focus(*focused);
}

gboolean WebWindow::on_configure(GtkWidget*, GdkEventConfigure*, gpointer self) {
  static_cast<WebWindow*>(self)->report_place();
  return FALSE;
}

void WebWindow::report_place() {
  // Hidden, the window is the window manager's no longer: where it is left then is no place of
  // the user's. Shown, it is kept by its outer corner, which a move puts where asked: the inside's
  // corner, kept and put back, would move the window down by its title bar at every start.
  const auto frames = shown_frames();
  if (!frames) return;
  placed_ = true;
  const double x = frames->outer.x;
  const double y = frames->outer.y;
  const double width = frames->inner.width;
  const double height = frames->inner.height;
  if (shown_) {
    // Known before the registry hears it, so that its echo is not applied again.
    shown_->x = x;
    shown_->y = y;
    shown_->width = width;
    shown_->height = height;
  }
  if (callbacks_.on_geometry) callbacks_.on_geometry(x, y, width, height);
}

gboolean WebWindow::on_script_dialog(WebKitWebView*, WebKitScriptDialog* dialog, gpointer self) {
  const auto& window = *static_cast<WebWindow*>(self);
  // A page raises no native dialog: each is answered at once as if dismissed (a confirm as
  // cancelled, a prompt with nothing), and WebKit's own dialog never shows. The pages use none; one
  // that does was not written by us. Leaving the page is the native side's to decide, not the
  // page's.
  std::string_view kind = "alert";
  switch (webkit_script_dialog_get_dialog_type(dialog)) {
    case WEBKIT_SCRIPT_DIALOG_ALERT:
      break;
    case WEBKIT_SCRIPT_DIALOG_CONFIRM:
      kind = "confirm";
      webkit_script_dialog_confirm_set_confirmed(dialog, FALSE);
      break;
    case WEBKIT_SCRIPT_DIALOG_PROMPT:
      kind = "prompt";
      break;
    case WEBKIT_SCRIPT_DIALOG_BEFORE_UNLOAD_CONFIRM:
      kind = "leave confirmation";
      webkit_script_dialog_confirm_set_confirmed(dialog, TRUE);
      break;
  }
  log::warn(LOG_TARGET, "refused the {} that the page of window \"{}\" raised", kind,
            window.label_);
  return TRUE;
}

void WebWindow::on_load_changed(WebKitWebView*, WebKitLoadEvent event, gpointer self) {
  // Committed: the new document has taken the old one's place.
  if (event == WEBKIT_LOAD_COMMITTED) {
    static_cast<WebWindow*>(self)->evaluations_->fail_all(PAGE_REPLACED);
  }
}

void WebWindow::on_web_process_terminated(WebKitWebView*, WebKitWebProcessTerminationReason,
                                          gpointer self) {
  static_cast<WebWindow*>(self)->evaluations_->fail_all(PAGE_REPLACED);
}

void WebWindow::on_realize(GtkWidget*, gpointer self) {
  auto& window = *static_cast<WebWindow*>(self);
  window.apply_input_shape();
  window.focus_moves_ = std::make_unique<X11FocusMoves>(
      gtk_widget_get_window(window.window_), [&window](X11FocusMove move) {
        window.report_focus(window.focus_.server_moved(move.into, move.cause));
      });
}

}  // namespace tarnwick::shell::gtk
