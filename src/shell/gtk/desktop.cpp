/*
 * Runs the app's windows on GTK, with a WebKit view in each. Desktop::open initialises GTK and
 * keeps the channel and the asset answer. attach then binds the app, installs the clipboard,
 * screens and X11 services, creates the web context and its scheme, builds a window for each
 * declared label and starts watching the window registry. on_ready loads the pages, and shutdown
 * unbinds the app. Pages' messages arrive through receive, become Invocations run on the app's
 * loop, and are answered by scripts run in the sending window. The window map is used on the main
 * thread only; the mutex-guarded app pointer lets other threads post work there until shutdown
 * clears it.
 */
#include "shell/gtk/desktop.h"

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <cassert>
#include <chrono>
#include <cstdlib>
#include <map>
#include <mutex>
#include <optional>
#include <utility>

#include "base/json_input.h"
#include "base/json_member_text.h"
#include "base/log.h"
#include "runtime/channel.h"
#include "shell/controls.h"
#include "shell/gtk/app_scheme.h"
#include "shell/gtk/desktop_appearance.h"
#include "shell/gtk/desktop_clipboard.h"
#include "shell/gtk/desktop_screens.h"
#include "shell/gtk/desktop_tray.h"
#include "shell/gtk/glib_loop_driver.h"
#include "shell/gtk/gobject_ptr.h"
#include "shell/gtk/native_dialogs.h"
#include "shell/gtk/page_bridge_script.h"
#include "shell/gtk/web_window.h"
#include "shell/gtk/x11_services.h"
#include "shell/page_key.h"
#include "shell/window_reports.h"

namespace tarnwick::shell::gtk {

namespace {

constexpr std::string_view LOG_TARGET = "tarnwick_lib::shell::gtk";
// A page that never answers must not hold the control channel forever.
constexpr auto CONTROL_TIMEOUT = std::chrono::seconds(20);

using nlohmann::json;
using ControlResult = std::expected<json, std::string>;
using controls::text_argument;

// The pages' origin as text, compared against the URIs WebKit reports for pages.
std::string own_origin() { return std::string(PAGE_ORIGIN); }

// Accepts the origin itself, or the origin followed by / or ?. With origin O, "O/index.html" and
// "O?x" pass, but "Ox" does not: a longer name that only shares the prefix is a different origin.
bool from_own_origin(std::string_view uri) {
  const std::string origin = own_origin();
  return uri == origin || (uri.starts_with(origin) && uri.size() > origin.size() &&
                           (uri[origin.size()] == '/' || uri[origin.size()] == '?'));
}

// Compact, ASCII-only JSON ready to splice into a script; invalid UTF-8 is replaced rather than
// making the dump throw.
std::string dump_for_script(const json& value) {
  return value.dump(-1, ' ', true, json::error_handler_t::replace);
}

// A linear search of the configured windows by label; null for a label the configuration does not
// declare.
const WindowConfig* declared(const AppConfig& config, std::string_view label) {
  for (const auto& window : config.windows) {
    if (window.label == label) return &window;
  }
  return nullptr;
}

// The settings of a window created at run time, which only the registry knows.
WindowConfig config_of(const WindowState& state) {
  // The registry's focused flag becomes the config's focus. Only these fields are copied; realise
  // later applies the full registry state.
  return WindowConfig{.label = state.label,
                      .title = state.title,
                      .url = state.url,
                      .width = state.width,
                      .height = state.height,
                      .visible = state.visible,
                      .min_width = state.min_width,
                      .min_height = state.min_height,
                      .focus = state.focused,
                      .resizable = state.resizable,
                      .decorations = state.decorations,
                      .transparent = state.transparent,
                      .shadow = state.shadow,
                      .always_on_top = state.always_on_top,
                      .skip_taskbar = state.skip_taskbar};
}

}  // namespace

// True when DISPLAY or WAYLAND_DISPLAY is set to a non-empty value; a variable that is set but
// empty counts as absent.
bool display_present() {
  for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY"}) {
    const char* value = std::getenv(name);
    if (value && *value) return true;
  }
  return false;
}

struct Desktop::Impl {
  // May be null; every use below checks it first.
  std::shared_ptr<Backend> channel;
  std::shared_ptr<GlibLoopDriver> driver = std::make_shared<GlibLoopDriver>();
  AssetAnswer answer;
  // Created in attach, and every window's view is made in it.
  GObjectPtr<WebKitWebContext> context;
  // Main thread only.
  std::map<std::string, std::unique_ptr<WebWindow>, std::less<>> windows;
  // Made in on_ready, so it is null before then.
  std::unique_ptr<DesktopTray> tray;
  // Set in attach only when GDK has a default display.
  std::shared_ptr<DesktopScreens> screens;
  // Set once the app takes the pages' calls: windows made from then on load their page at once.
  bool pages_loading = false;

  std::mutex app_mutex;
  App* app = nullptr;  // guarded by app_mutex; none once shut down

  // Runs `job` on the main thread with the app, unless the app is gone.
  void on_main(std::move_only_function<void(App&)> job) {
    // The lock is held across the post. shutdown clears app under the same lock, so it cannot run
    // between the check and the post. A failed post drops the job.
    std::lock_guard lock(app_mutex);
    if (!app) return;
    App& target = *app;
    (void)target.loop().post([&target, job = std::move(job)]() mutable { job(target); });
  }

  // The std::less<> comparator lets a string_view label be looked up without building a string.
  // Returns null when no GTK window exists for the label.
  WebWindow* window(std::string_view label) {
    const auto it = windows.find(label);
    return it == windows.end() ? nullptr : it->second.get();
  }

  // The window a backend operation acts on. Main thread.
  std::expected<WebWindow*, std::string> operated_window(App& app, std::string_view label) {
    // Debug builds enforce the main-thread rule for the window map here.
    assert(app.loop().is_current());
    if (auto* found = window(label)) return found;
    return std::unexpected(window_not_found(label));
  }

  // Builds the GTK window for config. Its callbacks send its messages, focus changes, close
  // requests and geometry back to the app by label. The label is captured by value, so the
  // callbacks do not depend on config staying alive.
  void create_window(App& app, const WindowConfig& config, bool shown_now = true) {
    const std::string label = config.label;
    WebWindowCallbacks callbacks{
        .on_message = [this, label](const std::string& message,
                                    const std::string& uri) { receive(label, message, uri); },
        .on_focus =
            [&app, label](bool focused) {
              app.send_window_event(label, {WindowEvent::Kind::Focused, focused, nullptr});
            },
        .on_close_requested =
            [&app, label] {
              app.send_window_event(label, {WindowEvent::Kind::CloseRequested, false, nullptr});
            },
        .on_geometry =
            [&app, label](double x, double y, double width, double height) {
              // A window manager confirms a restack with the same geometry; heard as a change,
              // it would be applied (and the window raised) again.
              const auto known = app.windows().get(label);
              if (known && known->x == x && known->y == y && known->width == width &&
                  known->height == height) {
                return;
              }
              // Writing the registry calls the observer set in attach, which applies the new
              // geometry back to this window through show_change.
              app.windows().update(label, [&](WindowState& state) {
                state.x = x;
                state.y = y;
                state.width = width;
                state.height = height;
              });
            },
        .desktop_origin =
            [this] {
              // Without screens, positions are taken relative to (0, 0).
              return screens ? screens->primary_origin() : GdkPoint{0, 0};
            },
    };
    // Every window after the first gets, as its related view, the view of the window first in
    // label order. The first window created gets none.
    WebKitWebView* related = windows.empty() ? nullptr : windows.begin()->second->view();
    auto window = std::make_unique<WebWindow>(config, context.get(), related,
                                              page_bridge_script(label, app.page_key()),
                                              std::move(callbacks));
    // Windows made through realise skip this step; their state is applied on a later loop turn
    // instead.
    if (shown_now) {
      if (auto state = app.windows().get(label)) window->apply(*state);
    }
    // Any window already held under this label is replaced and destroyed.
    windows[label] = std::move(window);
  }

  // The registry's answer decides what happens. No state removes the GTK window, a known window
  // takes the new state, and an unknown label is created through realise.
  void show_change(App& app, std::string_view label, const std::optional<WindowState>& state) {
    if (!state) {
      windows.erase(std::string(label));
      return;
    }
    if (auto* target = window(label)) {
      target->apply(*state);
      return;
    }
    realise(app, *state);
  }

  // A window created at run time ("onboarding", "whats-new") gets its GTK window as it appears in
  // the registry. It is first shown once the changes made with its creation (its place) are in,
  // so that it appears where it belongs rather than moving there.
  void realise(App& app, const WindowState& state) {
    create_window(app, config_of(state), false);
    // Before on_ready the page is not loaded here, because on_ready loads every window at that
    // point.
    if (pages_loading) windows[state.label]->load(own_origin() + "/" + state.url);
    (void)app.loop().post([this, &app, label = state.label] {
      auto* target = window(label);
      auto current = app.windows().get(label);
      // Either the window or its state may be gone by then, and then nothing is applied.
      if (target && current) target->apply(*current);
    });
  }

  // A message that cannot be read is refused as the channel refuses such input, under the id its
  // outline shows; only the app's own page holding the launch key hears why.
  void refuse(const std::string& label, std::string_view message, const std::string& uri,
              const json_input::ParseError& error) {
    // A too-deep input gets the shared TOO_DEEP text. Any other parse failure gets a fixed prefix
    // followed by the parser's own message.
    const std::string reason = error.kind == json_input::ParseError::Kind::TooDeep
                                   ? std::string(json_input::TOO_DEEP)
                                   : "input is not valid JSON: " + error.message;
    log::warn(LOG_TARGET, "dropped a page message of {}: {}", label, reason);
    // The message did not parse, so id and key are read from its raw text.
    const auto id = json_input::member_value(message, "id");
    const auto key = json_input::member_value(message, "key");
    // Without an id, without a string key, or from a page not served from the app's origin, the
    // message is only logged.
    if (!id || !key || !key->is_string() || !from_own_origin(uri)) return;
    on_main([this, label, key = key->get<std::string>(),
             script = answer_script(dump_for_script(*id), false, dump_for_script(json(reason)))](
                App& app) {
      // The key is compared on the main thread, and a key that does not match the app's page key
      // gets no answer at all.
      if (!page_key_matches(app.page_key(), key)) return;
      if (auto* target = window(label)) target->run_script(script);
    });
  }

  // One call posted by the page of `label`, served from `uri`.
  void receive(const std::string& label, const std::string& message, const std::string& uri) {
    auto parsed = json_input::parse(message);
    if (!parsed) {
      refuse(label, message, uri, parsed.error());
      return;
    }
    if (!parsed->is_object()) {
      log::warn(LOG_TARGET, "dropped a page message of {} that is not a JSON object", label);
      return;
    }
    // A message without an id is answered under null.
    const json id = parsed->value("id", json(nullptr));
    const auto command = parsed->find("invoke");
    // A message without a string "invoke" member is dropped with no log and no answer.
    if (command == parsed->end() || !command->is_string()) return;
    Invocation invocation;
    invocation.command = command->get<std::string>();
    if (auto args = parsed->find("args"); args != parsed->end()) invocation.body = std::move(*args);
    // body_text keeps the args member's text as the page wrote it, beside the parsed body. It is
    // set only when member_text finds that member.
    if (const auto args = json_input::member_text(message, "args")) invocation.body_text = *args;
    invocation.window = label;
    if (const auto key = parsed->find("key"); key != parsed->end() && key->is_string()) {
      invocation.key = key->get<std::string>();
    }
    // The origin is judged from the URI WebKit reported for the page. Anything other than the
    // app's own origin becomes a remote origin carrying that URI.
    invocation.origin = from_own_origin(uri) ? PageOrigin::own() : PageOrigin::remote(uri);
    // The responder may be resolved on any thread. It builds the answer script there, dumping
    // success values with the same settings as dump_for_script. Only the script run is posted to
    // the main thread, where a window closed in the meantime is skipped.
    invocation.responder =
        Responder([this, label, id = dump_for_script(id)](
                      std::expected<nlohmann::ordered_json, std::string> outcome) {
          const std::string script =
              outcome ? answer_script(id, true,
                                      outcome->dump(-1, ' ', true, json::error_handler_t::replace))
                      : answer_script(id, false, dump_for_script(json(outcome.error())));
          on_main([this, label, script](App&) {
            if (auto* target = window(label)) target->run_script(script);
          });
        });
    // The call goes to the app through its loop rather than running inside this callback. It is
    // dropped once the app has been shut down.
    on_main([invocation = std::move(invocation)](App& app) mutable {
      app.invoke(std::move(invocation));
    });
  }

  // Starts `work` on the window `label` on the main thread and waits for what it reports.
  ControlResult on_window(App& app, const std::string& label,
                          std::move_only_function<void(WebWindow&, WebWindow::JsonCallback)> work) {
    // The sender moves into the posted job and from there into the window's callback, so only one
    // answer can be sent. It is an error when the window is gone, and otherwise whatever the work
    // reports.
    auto [sender, receiver] = runtime::OneShot<ControlResult>::make();
    auto posted = app.loop().post(
        [this, label, work = std::move(work), sender = std::move(sender)]() mutable {
          auto* target = window(label);
          if (!target) {
            sender.send(std::unexpected(window_not_found(label)));
            return;
          }
          work(*target, [sender = std::move(sender)](WebWindow::JsonResult result) mutable {
            sender.send(std::move(result));
          });
        });
    if (!posted) return std::unexpected(posted.error());
    auto answer = receiver.recv_for(CONTROL_TIMEOUT);
    // If nothing arrives within CONTROL_TIMEOUT (20 seconds), the control fails and names the
    // window.
    if (!answer) return std::unexpected("no answer from the page of " + label);
    return std::move(*answer);
  }

  // Adds the desktop's control verbs. Those touching windows or the tray reach the main thread
  // through on_window or post_and_wait, since both are main-thread state.
  void register_controls(App& app) {
    app.register_control("page.eval", [this, &app](const json& args) -> ControlResult {
      // Both arguments must be text. The first one missing or of the wrong type ends the control
      // with text_argument's error, which names the verb.
      auto label = text_argument(args, "window", "page.eval");
      if (!label) return std::unexpected(label.error());
      auto js = text_argument(args, "js", "page.eval");
      if (!js) return std::unexpected(js.error());
      return on_window(app, *label, [js = *js](WebWindow& window, WebWindow::JsonCallback done) {
        window.evaluate(js, std::move(done));
      });
    });
    app.register_control("window.state", [this, &app](const json& args) {
      return controls::window_state(app, args, [this](std::string_view label) {
        // A window counts as on screen only when a GTK window exists for the label and reports
        // itself shown.
        const auto* shown = window(label);
        return shown && shown->on_screen();
      });
    });
    app.register_control("screens.get", [&app](const json&) -> ControlResult {
      // Each area becomes an object with x, y, width and height.
      const auto rect = [](const platform::ScreenRect& area) {
        return json{{"x", area.x}, {"y", area.y}, {"width", area.width}, {"height", area.height}};
      };
      json list = json::array();
      // Reads whatever screens the platform holds; attach sets them to the GDK screens when a
      // display exists.
      for (const auto& screen : app.platform().screens->screens()) {
        list.push_back({{"name", screen.name},
                        {"frame", rect(screen.frame)},
                        {"visible", rect(screen.visible)},
                        {"scale", screen.scale}});
      }
      return list;
    });
    // The tray's indicator menu as built for the desktop, and a choice in it.
    app.register_control("tray.indicator", [this, &app](const json&) -> ControlResult {
      auto menu = app.loop().post_and_wait("tray indicator", [this]() -> ControlResult {
        // Before on_ready there is no tray object, so this verb fails with "no tray indicator".
        if (!tray) return std::unexpected(std::string("no tray indicator"));
        return json{{"menu", controls::menu_json(tray->menu())}};
      });
      if (!menu) return std::unexpected(menu.error());
      return std::move(*menu);
    });
    app.register_control(
        "tray.indicator.activate", [this, &app](const json& args) -> ControlResult {
          auto item = text_argument(args, "item", "tray.indicator.activate");
          if (!item) return std::unexpected(item.error());
          auto chosen =
              app.loop().post_and_wait("tray indicator choice", [this, &item]() -> ControlResult {
                // Fails both without a tray and when activate does not take the item. Success
                // answers null.
                if (!tray || !tray->activate(*item))
                  return std::unexpected("no tray menu item " + *item);
                return nullptr;
              });
          if (!chosen) return std::unexpected(chosen.error());
          return std::move(*chosen);
        });
    app.register_control("window.snapshot", [this, &app](const json& args) -> ControlResult {
      auto label = text_argument(args, "label", "window.snapshot");
      if (!label) return std::unexpected(label.error());
      auto path = text_argument(args, "path", "window.snapshot");
      if (!path) return std::unexpected(path.error());
      return on_window(app, *label,
                       [path = *path](WebWindow& window, WebWindow::JsonCallback done) {
                         // The window writes the snapshot to path and reports through done, as
                         // page.eval does.
                         window.snapshot(path, std::move(done));
                       });
    });
  }
};

Desktop::Desktop(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}

Desktop::~Desktop() {
  impl_->tray.reset();
  // Windows go before the context their views were made in.
  impl_->windows.clear();
}

std::expected<std::shared_ptr<Desktop>, std::string> Desktop::open(std::shared_ptr<Backend> channel,
                                                                   AssetAnswer answer) {
  // gtk_init_check returns failure instead of exiting the process, so a missing display becomes an
  // error for the caller.
  if (!gtk_init_check(nullptr, nullptr)) {
    return std::unexpected(std::string("GTK could not open the display"));
  }
  auto impl = std::make_unique<Impl>();
  impl->channel = std::move(channel);
  impl->answer = std::move(answer);
  return std::shared_ptr<Desktop>(new Desktop(std::move(impl)));
}

std::shared_ptr<LoopDriver> Desktop::loop_driver() { return impl_->driver; }

void Desktop::attach(App& app) {
  Impl& impl = *impl_;
  {
    std::lock_guard lock(impl.app_mutex);
    // The app pointer is set first, so on_main can reach the app from the callbacks installed
    // below.
    impl.app = &app;
  }
  app.platform().clipboard = std::make_shared<DesktopClipboard>(app.loop());
  // Without a default GDK display the platform keeps the screens it had, and no Displays state is
  // registered.
  if (GdkDisplay* display = gdk_display_get_default()) {
    impl.screens = std::make_shared<DesktopScreens>(display);
    app.platform().screens = impl.screens;
    // Where run-time windows are placed.
    (void)app.manage(std::static_pointer_cast<shell::Displays>(impl.screens));
  } else {
    log::warn(LOG_TARGET, "no GDK display: the screens stay the stand-in's");
  }
  attach_x11_services(app);
  // The context and its scheme exist before any window, because every view is made in this context
  // and loads its page from the scheme.
  impl.context.reset(webkit_web_context_new());
  register_app_scheme(impl.context.get(), impl.answer);
  // Only labels with a declared configuration get a window here. Windows added to the registry
  // later come through the observer and realise.
  for (const auto& label : app.windows().labels()) {
    if (const auto* config = declared(app.config(), label)) impl.create_window(app, *config);
  }
  // The observer may be called on any thread. On the loop it applies the change at once; elsewhere
  // it posts a copy of the state. WindowMoves is looked up once here, so a WindowMoves managed
  // after attach is not seen.
  app.windows().set_observer([&impl, &app, moves = app.try_state<WindowMoves>()](
                                 std::string_view label, const std::optional<WindowState>& state) {
    // The desktop reports where a window went (configure-event) as a change of its state,
    // so a move by the user or the window manager is heard here like one by the program.
    if (moves) moves->seen(app, label, state);
    if (app.loop().is_current()) {
      impl.show_change(app, label, state);
      return;
    }
    (void)app.loop().post(
        [&impl, &app, label = std::string(label), state] { impl.show_change(app, label, state); });
  });
  impl.register_controls(app);
  attach_desktop_appearance(app);
  // The channel, when there is one, attaches last, after the controls and appearance are in place.
  if (impl.channel) impl.channel->attach(app);
  // The program starts again once the loop has ended (the caller of `App::run` does that).
  app.facility_operations().add("process:restart", [](App& app, Invocation& call) {
    app.request_restart();
    // The call is resolved before exit, so its answer is sent before the loop is asked to end.
    call.responder.resolve(nullptr);
    app.exit(0);
  });
}

// The channel hears every event first. Pages hear it through a script run on the main thread, in
// every window, or only in the window whose label equals the target.
void Desktop::deliver_event(const Event& event) {
  if (impl_->channel) impl_->channel->deliver_event(event);
  // The script is built once, on the calling thread, and shared by all windows.
  const std::string script = event_script(event.name, dump_for_script(event.payload));
  impl_->on_main([impl = impl_.get(), target = event.target, script](App&) {
    for (auto& [label, window] : impl->windows) {
      if (!target || *target == label) window->run_script(script);
    }
  });
}

void Desktop::deliver_dialog(const nlohmann::json& dialog) {
  // With a channel the dialog goes to it alone. Only without one is a native dialog shown, and its
  // answer goes to the app's dialogs with any failure ignored.
  if (impl_->channel) {
    impl_->channel->deliver_dialog(dialog);
    return;
  }
  impl_->on_main([dialog](App& app) {
    present_dialog(dialog, [&app](nlohmann::json answer) { (void)app.dialogs().answer(answer); });
  });
}

std::expected<void, std::string> Desktop::begin_move_drag(App& app, std::string_view label) {
  // Like the other window operations, this must run on the main thread and fails with
  // window_not_found for an unknown label.
  auto target = impl_->operated_window(app, label);
  if (!target) return std::unexpected(std::move(target.error()));
  // A drag asked after the button was let go has nothing to follow, and is done already.
  (void)(*target)->begin_move_drag();
  return {};
}

std::expected<void, std::string> Desktop::toggle_maximize(App& app, std::string_view label) {
  auto target = impl_->operated_window(app, label);
  if (!target) return std::unexpected(std::move(target.error()));
  (*target)->toggle_maximize();
  return {};
}

std::expected<WindowFrame, std::string> Desktop::outer_frame(App& app, std::string_view label) {
  auto target = impl_->operated_window(app, label);
  if (!target) return std::unexpected(std::move(target.error()));
  // The frames come from the shown GTK window when it has them; otherwise the Backend's own answer
  // is used.
  if (const auto shown = (*target)->shown_frames()) return shown->outer;
  return Backend::outer_frame(app, label);
}

std::expected<WindowFrame, std::string> Desktop::inner_frame(App& app, std::string_view label) {
  auto target = impl_->operated_window(app, label);
  if (!target) return std::unexpected(std::move(target.error()));
  if (const auto shown = (*target)->shown_frames()) return shown->inner;
  return Backend::inner_frame(app, label);
}

void Desktop::on_ready(App& app) {
  // The set-up has made the tray's item by now.
  impl_->tray = std::make_unique<DesktopTray>(app.trays());
  // The pages load once the app takes their calls, and stay loaded while hidden.
  impl_->pages_loading = true;
  // Each window loads its registry URL under the app's origin; a window with no registry state
  // stays unloaded.
  for (const auto& [label, window] : impl_->windows) {
    if (const auto state = app.windows().get(label)) {
      window->load(own_origin() + "/" + state->url);
    }
  }
  // The channel's on_ready runs only after the pages have started loading.
  if (impl_->channel) impl_->channel->on_ready(app);
}

std::expected<void, std::string> Desktop::focus_window(App& app, std::string_view label) {
  auto target = impl_->operated_window(app, label);
  if (!target) return std::unexpected(std::move(target.error()));
  // The registry is updated first. update returning false means the label is gone from it, and
  // then the window is not presented.
  const bool shown = app.windows().update(label, [](WindowState& window) {
    window.visible = true;
    window.minimized = false;
  });
  if (!shown) return std::unexpected(window_not_found(label));
  (*target)->present();
  return {};
}

void Desktop::shutdown() {
  // The channel shuts down before the app pointer is cleared. From then on, on_main drops every
  // new job.
  if (impl_->channel) impl_->channel->shutdown();
  std::lock_guard lock(impl_->app_mutex);
  impl_->app = nullptr;
}

}  // namespace tarnwick::shell::gtk
