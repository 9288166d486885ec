#include "shell/gtk/page_bridge_script.h"

#include <fmt/format.h>

#include <nlohmann/json.hpp>

#include "shell/page_assets.h"

namespace tarnwick::shell::gtk {

namespace {

// JSON text is a JavaScript literal; ASCII only, so no line separator can end a string early.
std::string literal(std::string_view text) { return nlohmann::json(text).dump(-1, ' ', true); }

constexpr std::string_view BRIDGE = R"((() => {
  const label = {LABEL};
  const key = {KEY};
  const pending = new Map();
  const listeners = new Map();
  let nextId = 1;
  const post = (message) =>
    window.webkit.messageHandlers[{HANDLER}].postMessage(JSON.stringify(message));
  const call = (name, args) =>
    new Promise((resolve, reject) => {
      const id = nextId++;
      pending.set(id, { resolve, reject });
      try {
        post({ id, invoke: name, args: args === undefined ? {} : args, key });
      } catch (error) {
        pending.delete(id);
        reject(String(error));
      }
    });
  const bridge = {
    label,
    invoke: (name, args) => call(name, args),
    listen(event, handler) {
      let handlers = listeners.get(event);
      if (!handlers) listeners.set(event, (handlers = new Set()));
      const entry = (payload) => handler(payload);
      handlers.add(entry);
      return Promise.resolve(() => void handlers.delete(entry));
    },
    emit: (event, payload) =>
      call("event:emit", { event, payload: payload === undefined ? null : payload }).then(
        () => undefined,
      ),
  };
  Object.defineProperty(bridge, "__answer", {
    value(id, ok, value) {
      const call = pending.get(id);
      if (!call) return;
      pending.delete(id);
      if (ok) call.resolve(value);
      else call.reject(value);
    },
  });
  Object.defineProperty(bridge, "__event", {
    value(name, payload) {
      for (const handler of [...(listeners.get(name) ?? [])]) {
        try {
          handler(payload);
        } catch (error) {
          console.error(error);
        }
      }
    },
  });
  Object.defineProperty(window, "__TARNWICK__", { value: Object.freeze(bridge) });
})();
)";

void replace(std::string& text, std::string_view marker, const std::string& value) {
  const auto at = text.find(marker);
  if (at != std::string::npos) text.replace(at, marker.size(), value);
}

}  // namespace

std::string page_bridge_script(std::string_view label, std::string_view key) {
  std::string script(BRIDGE);
  replace(script, "{LABEL}", literal(label));
  replace(script, "{KEY}", literal(key));
  replace(script, "{HANDLER}", literal(MESSAGE_HANDLER));
  return script;
}

std::string bridge_page_pattern() { return std::string(PAGE_ORIGIN) + "/*"; }

std::string answer_script(const std::string& id_json, bool ok, const std::string& value_json) {
  return fmt::format("window.__TARNWICK__ && window.__TARNWICK__.__answer({}, {}, {});", id_json,
                     ok ? "true" : "false", value_json);
}

std::string event_script(std::string_view name, const std::string& payload_json) {
  return fmt::format("window.__TARNWICK__ && window.__TARNWICK__.__event({}, {});", literal(name),
                     payload_json);
}

}  // namespace tarnwick::shell::gtk
