/*
 * Carries each press and release of the dictation shortcut from the desktop's thread onto the main
 * loop and into the dictation controller. The mode is read from the settings when the key event
 * arrives, not when the main thread runs it, so the event keeps the mode it was pressed under. An
 * observer kept in the app's state, when one is registered, sees each event first.
 */
#include "dictation/shortcut.h"

#include <cassert>
#include <memory>

#include "base/log.h"
#include "dictation/controller.h"
#include "shell/app.h"
#include "storage/settings.h"

namespace tarnwick::dictation::shortcut {

namespace {

constexpr std::string_view LOG_TARGET = "tarnwick_lib::commands::dictation::shortcut";

struct TestObserver {
  std::function<void(const ShortcutEvent&)> observe;
};

}  // namespace

void handle_shortcut(shell::App& app, shell::ShortcutState key_state) {
  const ShortcutEvent event{storage::settings::load_settings(app).dictation_mode, key_state};
  // The lambda holds the app by reference and the event by value, so the event outlives this call.
  if (auto posted = app.loop().post([&app, event] { handle_shortcut_on_main(app, event); });
      !posted) {
    log::warn(LOG_TARGET, "failed to dispatch dictation shortcut to main thread: {}",
              posted.error());
  }
}

void handle_shortcut_on_main(shell::App& app, const ShortcutEvent& event) {
  assert(app.loop().is_current());
  if (auto observer = app.try_state<TestObserver>()) observer->observe(event);
  // The shell's key state is mapped onto the controller's own enum: Pressed stays Pressed, and any
  // other state is passed on as Released.
  controller::handle_shortcut_on_main(app, event.mode,
                                      event.key_state == shell::ShortcutState::Pressed
                                          ? mode::KeyState::Pressed
                                          : mode::KeyState::Released);
}

void observe_shortcut_events_for_testing(shell::App& app,
                                         std::function<void(const ShortcutEvent&)> observer) {
  app.manage(std::make_shared<TestObserver>(TestObserver{std::move(observer)}));
}

}  // namespace tarnwick::dictation::shortcut
