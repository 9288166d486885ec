#include "shell/gtk/window_manager_operations.h"

#include <string>
#include <utility>

#include "shell/app.h"
#include "shell/gtk/web_window.h"

namespace tarnwick::shell::gtk {

namespace {

using WindowAction = void (*)(WebWindow&);

// The window an operation acts on: the caller's own unless it names another.
std::string target_label(const Invocation& call) {
  const auto* body = std::get_if<nlohmann::json>(&call.body);
  if (body && body->is_object()) {
    const auto label = body->find("label");
    if (label != body->end() && label->is_string()) return label->get<std::string>();
  }
  return call.window;
}

void add(App& app, std::string name, std::function<WebWindow*(std::string_view)> find,
         WindowAction action) {
  app.facility_operations().add(
      std::move(name), [find = std::move(find), action](App& app, Invocation& call) {
        // GTK is the main thread's; the press a drag starts from is still held when this runs.
        auto posted =
            app.loop().post([find, action, label = target_label(call), responder = call.responder] {
              auto* window = find(label);
              if (!window) return responder.reject("window not found: " + label);
              action(*window);
              responder.resolve(nullptr);
            });
        if (!posted) call.responder.reject(std::move(posted.error()));
      });
}

}  // namespace

void register_window_manager_operations(App& app,
                                        std::function<WebWindow*(std::string_view)> find) {
  // A drag asked after the button was let go has nothing to follow, and is done already.
  add(app, "window:start_dragging", find,
      [](WebWindow& window) { (void)window.begin_move_drag(); });
  add(app, "window:internal_toggle_maximize", find,
      [](WebWindow& window) { window.toggle_maximize(); });
}

}  // namespace tarnwick::shell::gtk
