/*
 * Implements the control verbs that stand in for what the desktop would deliver.
 * `register_shell_controls` binds each verb name to a handler that gets the app, and each handler
 * first checks its JSON fields, mostly through `text_argument`. Deep links are posted to the main
 * loop without waiting. Window state and tray clicks are posted and waited on, so the answer shows
 * what the main thread did. A handler answers null or a JSON value, or an error text when a field,
 * label, loop post or tray is missing.
 */
#include "shell/controls.h"

#include <fmt/format.h>

#include <algorithm>
#include <nlohmann/json.hpp>

#include "shell/app.h"
#include "shell/native_events.h"

namespace tarnwick::shell::controls {

namespace {

using nlohmann::json;
using ControlResult = std::expected<json, std::string>;

ControlResult open_deep_links(App& app, const json& args) {
  const auto urls = args.find("urls");
  // The whole list is checked before anything is posted: one non-text element refuses the call,
  // while an empty list passes.
  const bool texts =
      urls != args.end() && urls->is_array() &&
      std::all_of(urls->begin(), urls->end(), [](const json& url) { return url.is_string(); });
  if (!texts) return std::unexpected(std::string("deep_link needs \"urls\" as a list of texts"));
  // The task holds its own copy of the list, so it does not depend on `args` outliving this call;
  // the emit's result is dropped, so only a failed post reaches the caller.
  auto posted = app.loop().post([&app, urls = *urls]() mutable {
    (void)app.events().emit(DEEP_LINK_EVENT, std::move(urls));
  });
  if (!posted) return std::unexpected(posted.error());
  return nullptr;
}

ControlResult play_run_event(App& app, const json& args) {
  auto kind = text_argument(args, "kind", "run_event");
  if (!kind) return std::unexpected(kind.error());
  // "reopen" ignores any "code".
  if (*kind == "reopen") {
    app.send_run_event(RunEvent::Kind::Reopen);
    return nullptr;
  }
  if (*kind != "exit_requested") return std::unexpected("unknown run event " + *kind);
  const auto code = args.find("code");
  // No code or a null code asks for an exit through `request_exit`; an integer exits with it, e.g.
  // {"kind": "exit_requested", "code": 3} calls `app.exit(3)`, while 3.5 is refused.
  if (code == args.end() || code->is_null()) {
    app.request_exit();
  } else if (code->is_number_integer()) {
    app.exit(code->get<int>());
  } else {
    return std::unexpected(std::string("run_event needs \"code\" as an integer"));
  }
  return nullptr;
}

}  // namespace

// Read on the main thread, after the window events played before it.
ControlResult window_state(App& app, const json& args, const VisibilityProbe& shown) {
  auto label = text_argument(args, "label", "window.state");
  if (!label) return std::unexpected(label.error());
  // `label` and `shown` are captured by reference because this call waits for the task; the
  // registry's copy is read, and `shown` overrides only its visible flag.
  auto window = app.loop().post_and_wait("window state", [&app, &label, &shown] {
    auto state = app.windows().get(*label);
    if (state && shown) state->visible = shown(*label);
    return state;
  });
  // Two failures are told apart: the loop could not run the task (its error passes through), or
  // the registry has no such label.
  if (!window) return std::unexpected(window.error());
  if (!*window) return std::unexpected("window not found: " + *label);
  const auto& state = **window;
  // Unset minimum sizes, like an absent panel, become JSON null rather than being left out, so
  // every answer has the same keys.
  const auto optional_size = [](const std::optional<double>& size) {
    return size ? json(*size) : json(nullptr);
  };
  return json{{"visible", state.visible},
              {"focused", state.focused},
              {"x", state.x},
              {"y", state.y},
              {"width", state.width},
              {"height", state.height},
              {"title", state.title},
              {"url", state.url},
              {"resizable", state.resizable},
              {"decorations", state.decorations},
              {"always_on_top", state.always_on_top},
              {"skip_taskbar", state.skip_taskbar},
              {"transparent", state.transparent},
              {"min_width", optional_size(state.min_width)},
              {"min_height", optional_size(state.min_height)},
              {"click_through", state.click_through},
              {"panel", state.panel ? json{{"level", state.panel->level},
                                           {"behavior", state.panel->behavior},
                                           {"mask", state.panel->mask},
                                           {"can_become_key", state.panel->can_become_key}}
                                    : json(nullptr)}};
}

namespace {

// No probe is passed, so "visible" is the registry's own flag.
ControlResult registry_window_state(App& app, const json& args) { return window_state(app, args); }

ControlResult play_window_event(App& app, const json& args) {
  auto label = text_argument(args, "label", "window.event");
  if (!label) return std::unexpected(label.error());
  auto kind = text_argument(args, "kind", "window.event");
  if (!kind) return std::unexpected(kind.error());
  // Both fields must be text before the label is looked up, and the label is looked up before the
  // kind is judged: an unknown label with an unknown kind answers "window not found".
  if (!app.windows().exists(*label)) return std::unexpected("window not found: " + *label);
  // "focused" and "blurred" differ only in the focused flag of a Focused event; "close_requested"
  // swaps the kind.
  WindowEvent event{WindowEvent::Kind::Focused};
  if (*kind == "focused" || *kind == "blurred") {
    event.focused = *kind == "focused";
  } else if (*kind == "close_requested") {
    event.kind = WindowEvent::Kind::CloseRequested;
  } else {
    return std::unexpected("unknown window event " + *kind);
  }
  app.send_window_event(std::move(*label), event);
  return nullptr;
}

// A click is a press and a release, played on the main thread as the desktop delivers them.
ControlResult click_tray(App& app, const json& args) {
  // With "item" present, "button" is not read and no click is played; only the menu choice is
  // delivered.
  if (args.contains("item")) {
    auto item = text_argument(args, "item", "tray.click");
    if (!item) return std::unexpected(item.error());
    auto chosen = app.loop().post_and_wait(
        "tray menu choice", [&app, &item] { app.trays().deliver_menu_event(*item); });
    if (!chosen) return std::unexpected(chosen.error());
    return nullptr;
  }
  auto button_name = text_argument(args, "button", "tray.click");
  if (!button_name) return std::unexpected(button_name.error());
  MouseButton button;
  if (*button_name == "left") {
    button = MouseButton::Left;
  } else if (*button_name == "right") {
    button = MouseButton::Right;
  } else {
    return std::unexpected("unknown mouse button " + *button_name);
  }
  // Only the first tray icon is clicked; `icon` is captured by reference because the call waits.
  auto icon = app.trays().first();
  if (!icon) return std::unexpected(std::string("no tray icon"));
  auto clicked = app.loop().post_and_wait("tray click", [&app, &icon, button] {
    (void)app.trays().take_popup();
    for (auto state : {MouseButtonState::Down, MouseButtonState::Up}) {
      icon->deliver(TrayEvent{TrayEvent::Kind::Click, button, state});
    }
    auto menu = app.trays().take_popup();
    return json{{"menu", menu ? menu_json(*menu) : json(nullptr)}};
  });
  if (!clicked) return std::unexpected(clicked.error());
  return *clicked;
}

// The headless backend records a page's restart instead of starting the program again.
ControlResult count_restarts(App& app, const json&) { return app.restart_requests(); }

}  // namespace

// Separators carry no id, label or enabled flag, whatever the item holds.
json menu_json(const std::vector<MenuItem>& menu) {
  json items = json::array();
  for (const auto& item : menu) {
    if (item.separator) {
      items.push_back({{"separator", true}});
    } else {
      items.push_back({{"id", item.id}, {"label", item.label}, {"enabled", item.enabled}});
    }
  }
  return items;
}

void register_shell_controls(App& app) {
  // The registered callbacks hold `app` by reference, so each one calls into the app it was
  // registered on.
  const std::pair<const char*, ControlResult (*)(App&, const json&)> verbs[] = {
      {"deep_link", open_deep_links},
      {"run_event", play_run_event},
      {"window.state", registry_window_state},
      {"window.event", play_window_event},
      {"tray.click", click_tray},
      {"restart.requested", count_restarts},
  };
  for (const auto& [verb, handler] : verbs) {
    app.register_control(verb, [&app, handler](const json& args) { return handler(app, args); });
  }
}

// Example: {"label": 5} for "window.state" answers `window.state needs "label" as text`; a missing
// key gives the same text.
std::expected<std::string, std::string> text_argument(const nlohmann::json& args, const char* key,
                                                      std::string_view verb) {
  const auto found = args.find(key);
  if (found == args.end() || !found->is_string()) {
    return std::unexpected(fmt::format("{} needs \"{}\" as text", verb, key));
  }
  return found->get<std::string>();
}

}  // namespace tarnwick::shell::controls
