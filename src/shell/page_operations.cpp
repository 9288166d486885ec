/*
 * Registers the operations that pages call on the App's facility table: app details and theme,
 * window queries and changes, opening links and revealing files, page events, and clipboard
 * images. Each handler reads its arguments from the call's JSON object with small readers that
 * reject with "invalid args `key` for command `name`", then answers through the call's Responder.
 * Window state is read or changed through app.windows(). Desktop frames and backend actions run as
 * main-loop jobs, and blocking opener and clipboard work goes to run_call_job. These jobs hold a
 * copy of the responder, so the answer can come after the handler returns.
 */
#include "shell/page_operations.h"

#include <fmt/format.h>

#include <optional>
#include <string>
#include <utility>

#include "base/json_args.h"
#include "shell/app.h"
#include "shell/backend.h"
#include "shell/call_job.h"
#include "shell/native_events.h"
#include "shell/opener_scope.h"
#include "shell/page_png.h"
#include "shell/paths.h"
#include "shell/window_pixels.h"
#include "shell/window_reach.h"

namespace tarnwick::shell {

namespace {

// A body of raw bytes, or JSON that is not an object, reads as an empty object, so every key looks
// absent. The static object keeps the returned reference valid.
const nlohmann::json& args_of(const Invocation& call) {
  static const nlohmann::json none = nlohmann::json::object();
  const auto* body = std::get_if<nlohmann::json>(&call.body);
  return body && body->is_object() ? *body : none;
}

std::string invalid(const Invocation& call, std::string_view key) {
  return fmt::format("invalid args `{}` for command `{}`", key, call.command);
}

// A missing or non-string value is refused; for example {"url": 5} to opener:open_url gives
// "invalid args `url` for command `opener:open_url`".
std::expected<std::string, std::string> text(const Invocation& call, std::string_view key) {
  const auto& args = args_of(call);
  const auto found = args.find(key);
  if (found == args.end() || !found->is_string()) return std::unexpected(invalid(call, key));
  return found->get<std::string>();
}

std::expected<double, std::string> number(const Invocation& call, std::string_view key) {
  const auto& args = args_of(call);
  const auto found = args.find(key);
  // An absent key gets the same message as a value that does not decode.
  if (found == args.end()) return std::unexpected(invalid(call, key));
  // The one reader of numbers from outside: a finite number or nothing.
  auto value = json_args::decode_json_argument(*found, std::type_identity<double>{});
  if (!value) return std::unexpected(invalid(call, key));
  return *value;
}

std::expected<std::pair<double, double>, std::string> number_pair(const Invocation& call,
                                                                  std::string_view first,
                                                                  std::string_view second) {
  // The second key is read only when the first one decodes, so the error names the first bad key.
  const auto first_value = number(call, first);
  if (!first_value) return std::unexpected(first_value.error());
  const auto second_value = number(call, second);
  if (!second_value) return std::unexpected(second_value.error());
  return std::pair{*first_value, *second_value};
}

// The window an operation acts on: the caller's own unless it names another.
std::string target_label(const Invocation& call) {
  const auto& args = args_of(call);
  const auto label = args.find("label");
  // A label that is not a string is ignored, and the call acts on the caller's own window.
  return label != args.end() && label->is_string() ? label->get<std::string>() : call.window;
}

void answer(const Invocation& call, std::expected<nlohmann::ordered_json, std::string> outcome) {
  if (outcome) {
    call.responder.resolve(std::move(*outcome));
  } else {
    call.responder.reject(std::move(outcome.error()));
  }
}

// For operations that answer null once done.
void answer_done(const Invocation& call, std::expected<void, std::string> done) {
  if (done) {
    call.responder.resolve(nullptr);
  } else {
    call.responder.reject(std::move(done.error()));
  }
}

using WindowQuery = std::function<nlohmann::ordered_json(const WindowState&)>;
using WindowChange =
    std::function<std::expected<void, std::string>(const Invocation&, WindowState&)>;

// Reads the stored state of the window, not the desktop's, and answers whatever the query builds
// from it. An unknown label is refused with "window not found: <label>".
void add_window_query(App& app, std::string name, WindowQuery query) {
  app.facility_operations().add(std::move(name), [query](App& app, Invocation& call) {
    const auto label = target_label(call);
    const auto window = app.windows().get(label);
    if (!window) return answer(call, std::unexpected("window not found: " + label));
    answer(call, query(*window));
  });
}

void add_window_change(App& app, std::string name, WindowChange change) {
  // The change runs inside update on the stored state and records its outcome in `changed`. A
  // false return from update means there is no such label.
  app.facility_operations().add(std::move(name), [change](App& app, Invocation& call) {
    const auto label = target_label(call);
    // A default std::expected<void> holds success, so the answer is null unless the change reports
    // a failure.
    std::expected<void, std::string> changed;
    if (!app.windows().update(label, [&](WindowState& window) { changed = change(call, window); }))
      return answer(call, std::unexpected("window not found: " + label));
    answer_done(call, std::move(changed));
  });
}

using BackendWindowAction = std::expected<void, std::string> (Backend::*)(App&, std::string_view);

// The backend's window methods run on the main thread, where a desktop also still holds the press
// that a drag starts from.
void add_backend_window_action(App& app, std::string name, BackendWindowAction action) {
  // The job keeps only the label and a copy of the responder, because the job may run after this
  // handler has returned.
  app.facility_operations().add(std::move(name), [action](App& app, Invocation& call) {
    auto posted =
        app.loop().post([&app, action, label = target_label(call), responder = call.responder] {
          // The pointer to member chosen at registration is called on the app's backend with the
          // target label.
          if (auto done = (app.backend().*action)(app, label); !done) {
            return responder.reject(std::move(done.error()));
          }
          responder.resolve(nullptr);
        });
    // Posting fails once the loop has ended, and the page then receives the loop's own error text.
    if (!posted) call.responder.reject(std::move(posted.error()));
  });
}

using BackendWindowFrame = std::expected<WindowFrame, std::string> (Backend::*)(App&,
                                                                                std::string_view);

// A place or a size as the desktop shows it (the window manager may have held a size to the
// window's minimum, or moved it), not as it was last asked for; read on the main thread.
enum class FramePart { Corner, Size };

void add_frame_query(App& app, std::string name, BackendWindowFrame read, FramePart part) {
  // Size answers the frame's width and height as they are. Corner passes the frame through
  // physical_position with the current screens and answers only x and y.
  app.facility_operations().add(std::move(name), [read, part](App& app, Invocation& call) {
    auto posted =
        app.loop().post([&app, read, part, label = target_label(call), responder = call.responder] {
          const auto frame = (app.backend().*read)(app, label);
          if (!frame) return responder.reject(frame.error());
          if (part == FramePart::Size) {
            return responder.resolve(
                nlohmann::ordered_json{{"width", frame->width}, {"height", frame->height}});
          }
          // A WindowState is built from the frame alone so that physical_position sees the shown
          // place and size; its other members keep their defaults.
          WindowState shown;
          shown.x = frame->x;
          shown.y = frame->y;
          shown.width = frame->width;
          shown.height = frame->height;
          const auto at = physical_position(app.platform().screens->screens(), shown);
          responder.resolve(nlohmann::ordered_json{{"x", at.x}, {"y", at.y}});
        });
    if (!posted) call.responder.reject(std::move(posted.error()));
  });
}

void add_window_operations(App& app) {
  // Positions cross in the desktop's pixels, as the displays' frames do; sizes in points.
  add_frame_query(app, "window:outer_position", &Backend::outer_frame, FramePart::Corner);
  add_frame_query(app, "window:inner_position", &Backend::inner_frame, FramePart::Corner);
  add_frame_query(app, "window:outer_size", &Backend::outer_frame, FramePart::Size);
  add_frame_query(app, "window:inner_size", &Backend::inner_frame, FramePart::Size);
  add_window_query(app, "window:is_visible", [](const WindowState& window) {
    return nlohmann::ordered_json(window.visible);
  });

  // Both members are read before either is stored, so a bad call changes nothing.
  add_window_change(
      app, "window:set_size",
      [&app](const Invocation& call, WindowState& window) -> std::expected<void, std::string> {
        const auto size = number_pair(call, "width", "height");
        if (!size) return std::unexpected(size.error());
        // Width is checked before height, so {"width": 0, "height": -1} is refused for width with
        // ": a size must be positive".
        for (const auto& [key, side] :
             {std::pair{"width", size->first}, std::pair{"height", size->second}}) {
          if (side <= 0) return std::unexpected(invalid(call, key) + ": a size must be positive");
        }
        // The size is stored only through size_within_displays, which works from the screens and
        // the requested size.
        size_within_displays(app.platform().screens->screens(), window,
                             {size->first, size->second});
        return {};
      });
  add_window_change(
      app, "window:set_position",
      [&app](const Invocation& call, WindowState& window) -> std::expected<void, std::string> {
        const auto corner = number_pair(call, "x", "y");
        if (!corner) return std::unexpected(corner.error());
        // The requested corner is stored through place_within_reach with the current screens, and
        // this change never fails after both numbers decode.
        place_within_reach(app.platform().screens->screens(), window,
                           {corner->first, corner->second});
        return {};
      });
  // Builds a change that assigns one bool member of the state and always succeeds. show, hide and
  // set_focus differ only in the member and the value.
  const auto set = [](bool WindowState::*flag, bool value) -> WindowChange {
    return [flag, value](const Invocation&, WindowState& window) {
      window.*flag = value;
      return std::expected<void, std::string>();
    };
  };
  add_window_change(app, "window:show", set(&WindowState::visible, true));
  add_window_change(app, "window:hide", set(&WindowState::visible, false));
  add_window_change(app, "window:set_focus", set(&WindowState::focused, true));
  // What the window manager does with the window is the backend's to say.
  add_backend_window_action(app, "window:start_dragging", &Backend::begin_move_drag);
  add_backend_window_action(app, "window:internal_toggle_maximize", &Backend::toggle_maximize);
}

void add_app_operations(App& app) {
  auto& operations = app.facility_operations();
  operations.add("app:version",
                 [](App& app, Invocation& call) { call.responder.resolve(app.config().version); });
  operations.add("app:name", [](App& app, Invocation& call) {
    call.responder.resolve(app.config().product_name);
  });
  operations.add("app:identifier", [](App& app, Invocation& call) {
    call.responder.resolve(app.config().identifier);
  });
  operations.add("app:set_theme", [](App& app, Invocation& call) {
    const auto& args = args_of(call);
    const auto theme = args.find("theme");
    // A missing or null theme passes nullopt. Only the strings "light" and "dark" are stored, and
    // any other value, such as "blue" or 1, is refused before the theme is touched.
    if (theme == args.end() || theme->is_null()) {
      app.set_theme(std::nullopt);
    } else if (theme->is_string() && (*theme == "light" || *theme == "dark")) {
      app.set_theme(theme->get<std::string>());
    } else {
      return call.responder.reject(invalid(call, "theme"));
    }
    call.responder.resolve(nullptr);
  });
  operations.add("process:restart", [](App& app, Invocation& call) {
    // The page receives null as soon as the restart has been requested.
    app.request_restart();
    call.responder.resolve(nullptr);
  });
}

void add_opener_operations(App& app) {
  auto& operations = app.facility_operations();
  operations.add("opener:open_url", [](App& app, Invocation& call) {
    const auto url = text(call, "url");
    if (!url) return call.responder.reject(url.error());
    // A "with" that is absent or not a string is ignored and means no application, so its error
    // from text() is never reported.
    const auto with = text(call, "with");
    const std::optional<std::string_view> application =
        with ? std::optional<std::string_view>(*with) : std::nullopt;
    // The scope check runs on the delivering thread, before any job is queued, so a refused link
    // never reaches the opener.
    if (auto allowed =
            check_open_url(app.config().authority->facility_scope("opener"), *url, application);
        !allowed) {
      return call.responder.reject(std::move(allowed.error()));
    }
    // The opener waits for the desktop's handler to answer, off the thread that delivered the
    // call.
    auto open = [opener = app.platform().opener, responder = call.responder,
                 url = std::string(*url)] {
      if (auto opened = opener->open(url); !opened) {
        return responder.reject(std::move(opened.error()));
      }
      responder.resolve(nullptr);
    };
    run_call_job(app, call, CallPool::Blocking, std::move(open));
  });
  // Only a file inside the scope's folders is shown, and the opener is handed its folder as an
  // absolute path, never the page's text. Resolving folders and links runs off the thread that
  // delivered the call.
  operations.add("opener:reveal_item_in_dir", [](App& app, Invocation& call) {
    auto path = text(call, "path");
    if (!path) return call.responder.reject(path.error());
    // The whole check runs inside the job because check_reveal_path resolves links on the file
    // system.
    auto reveal = [&app, responder = call.responder, item = std::move(*path)] {
      const ScopeFolders folders =
          [&app](std::string_view variable) -> std::optional<std::filesystem::path> {
        std::expected<std::filesystem::path, std::string> folder =
            std::unexpected(std::string("unknown folder"));
        if (variable == "$DOWNLOAD") folder = paths::download_dir();
        if (variable == "$APPDATA") folder = app.app_data_dir();
        if (variable == "$APPLOG") folder = app.app_log_dir();
        if (!folder) return std::nullopt;
        return *std::move(folder);
      };
      const auto folder =
          check_reveal_path(app.config().authority->facility_scope("opener"), item, folders);
      if (!folder) return responder.reject(folder.error());
      // The opener is given the checked folder, not the page's path text.
      if (auto opened = app.platform().opener->open(folder->string()); !opened) {
        return responder.reject(std::move(opened.error()));
      }
      responder.resolve(nullptr);
    };
    run_call_job(app, call, CallPool::Blocking, std::move(reveal));
  });
}

void add_event_operations(App& app) {
  auto& operations = app.facility_operations();
  operations.add("event:emit", [](App& app, Invocation& call) {
    const auto name = text(call, "event");
    if (!name) return call.responder.reject(name.error());
    // Names that only the native side raises are refused before anything is emitted. A missing
    // payload is sent as JSON null, and the caller's window is given as the sender.
    if (auto allowed = check_page_event(*name); !allowed) {
      return call.responder.reject(std::move(allowed.error()));
    }
    const auto& args = args_of(call);
    answer_done(call, app.events().emit_from_page(call.window, *name,
                                                  args.value("payload", nlohmann::json())));
  });
  operations.add("event:emit_to", [](App& app, Invocation& call) {
    const auto target = text(call, "target");
    const auto name = text(call, "event");
    // The target is checked before the event name, so a call missing both reports "target".
    if (!target) return call.responder.reject(target.error());
    if (!name) return call.responder.reject(name.error());
    if (auto allowed = check_page_event(*name); !allowed) {
      return call.responder.reject(std::move(allowed.error()));
    }
    const auto& args = args_of(call);
    answer_done(call,
                app.events().emit_to(*target, *name, args.value("payload", nlohmann::json())));
  });
}

void add_clipboard_operations(App& app) {
  // Decoding and the desktop's picture loader run off the thread that delivered the call.
  app.facility_operations().add("clipboard:write_image", [](App& app, Invocation& call) {
    // Only the presence of the text is checked here. Base64 and PNG decoding happen in the job
    // through decode_page_png, and a decoding error rejects the call.
    auto encoded = text(call, "pngBase64");
    if (!encoded) return call.responder.reject(encoded.error());
    auto write = [clipboard = app.platform().clipboard, responder = call.responder,
                  encoded = std::move(*encoded)] {
      const auto png = decode_page_png(encoded);
      if (!png) return responder.reject(png.error());
      if (auto written = clipboard->write_image(*png); !written) {
        return responder.reject(std::move(written.error()));
      }
      responder.resolve(nullptr);
    };
    run_call_job(app, call, CallPool::Blocking, std::move(write));
  });
}

}  // namespace

void register_page_operations(App& app) {
  // Every group adds its handlers to the same facility table on the given App.
  add_app_operations(app);
  add_window_operations(app);
  add_opener_operations(app);
  add_event_operations(app);
  add_clipboard_operations(app);
}

}  // namespace tarnwick::shell
