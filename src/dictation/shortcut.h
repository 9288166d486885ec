#pragma once

#include <functional>

#include "shell/global_shortcuts.h"
#include "storage/settings_model.h"

namespace tarnwick::shell {
class App;
}

namespace tarnwick::dictation::shortcut {

// One press or release of the dictation shortcut with the dictation mode read when it happened.
struct ShortcutEvent {
  storage::models::DictationMode mode;
  shell::ShortcutState key_state;
};

// The entry of every press and release of the dictation shortcut, on whatever thread the desktop
// delivers it: reads the dictation mode from the settings and posts the event to the main thread
// without waiting. A failed post is logged and the event dropped.
void handle_shortcut(shell::App& app, shell::ShortcutState key_state);

// The main-thread half: hands the event to the dictation controller.
// REQUIRES: on the main thread.
void handle_shortcut_on_main(shell::App& app, const ShortcutEvent& event);

// Sees every event that reaches the main thread, just before the controller does. Tests only;
// the first observer registered on an app stays.
void observe_shortcut_events_for_testing(shell::App& app,
                                         std::function<void(const ShortcutEvent&)> observer);

}  // namespace tarnwick::dictation::shortcut
