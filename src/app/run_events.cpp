#include "app/run_events.h"

#include "app/lib.h"
#include "main_window/ui_hooks.h"
#include "services/onboarding.h"
#include "shell/app.h"
#include "tray/quit.h"
#include "tray/tray.h"

namespace tarnwick {

void handle_run_event(shell::App& app, shell::RunEvent& event) {
  switch (event.kind) {
    case shell::RunEvent::Kind::Exit:
      cleanup_before_exit(app);
      break;
    case shell::RunEvent::Kind::ExitRequested:
      // Closing the last page or ending input is not a quit by itself: it becomes an orderly one.
      if (!event.exit_code) {
        if (event.prevent_exit) *event.prevent_exit = true;
        request_quit(app);
      }
      break;
    case shell::RunEvent::Kind::Reopen:
      if (!event.has_visible_windows) ui_hooks::ui_hooks_of(app).show_main(app);
      break;
    case shell::RunEvent::Kind::Ready:
      break;
  }
}

void handle_window_event(shell::App& app, std::string_view label, shell::WindowEvent& event) {
  const auto& hooks = ui_hooks::ui_hooks_of(app);
  if (label == services::onboarding::WINDOW_LABEL) {
    // On a desktop without the tray's item, the wizard closed before its end leaves the main
    // window as the way into the app (its end shows the main window itself).
    if (event.kind == shell::WindowEvent::Kind::CloseRequested && !tray::item_shown(app)) {
      hooks.show_main(app);
    }
    return;
  }
  if (label != "main") return;
  if (event.kind == shell::WindowEvent::Kind::Focused) {
    if (event.focused) hooks.request_update_check(app);
  } else if (event.kind == shell::WindowEvent::Kind::CloseRequested) {
    if (event.prevent_close) *event.prevent_close = true;
    hooks.hide_main(app);
  }
}

}  // namespace tarnwick
