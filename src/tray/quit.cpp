#include "tray/quit.h"

#include "base/log.h"
#include "dictation/app_state.h"
#include "dictation/managed_shortcut.h"
#include "dictation/pipeline.h"
#include "main_window/ui_hooks.h"
#include "panels/panels.h"
#include "runtime/channel.h"
#include "services/onboarding.h"
#include "shell/app.h"
#include "shell/window_geometry.h"
#include "tray/tray.h"

namespace tarnwick {

std::atomic<bool> CLEANUP_DONE{false};

void reset_cleanup_done_for_testing() { CLEANUP_DONE.store(false); }

void cleanup_before_exit(shell::App& app) {
  if (CLEANUP_DONE.exchange(true)) return;
  log::info(log::LIB, "cleaning up before exit");
  // Without the app state (start-up ended early) there is no dictation to stop.
  if (app.try_state<dictation::AppState>()) dictation::pipeline::force_stop_dictation(app);
  // Before any window is hidden: the places saved at exit are where the user last put them.
  shell::take_shown_geometry(app);
  tray::teardown(app);
  shortcuts::unregister_managed_shortcut(app);
  ui_hooks::ui_hooks_of(app).hide_main(app);
  // The wizard has no frame to close it by and stays on top of everything.
  services::onboarding::close_onboarding_window(app);
  panels::hide_logged(app, panels::PanelWindow::CompanionBar);
  panels::hide_logged(app, panels::PanelWindow::ReviewPanel);
  panels::hide_logged(app, panels::PanelWindow::Overlay);
}

void request_quit(shell::App& app) {
  auto quit = [&app] {
    cleanup_before_exit(app);
    app.exit(0);
  };
  if (app.loop().is_current()) {
    quit();
    return;
  }
  auto [sender, receiver] = runtime::OneShot<bool>::make();
  auto posted = app.loop().post([quit, sender = std::move(sender)]() mutable {
    quit();
    sender.send(true);
  });
  if (!posted) {
    log::warn(log::LIB, "quit: failed to dispatch cleanup to main thread");
    return;
  }
  // The exit itself is the main thread's; this only waits for the clean-up to have run.
  if (!receiver.recv()) log::warn(log::LIB, "quit: timed out waiting for cleanup on main thread");
}

}  // namespace tarnwick
