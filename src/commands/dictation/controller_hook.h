#pragma once

#include "commands/dictation/shortcut.h"

namespace tarnwick::commands::dictation::controller_hook {

// Where the dictation controller takes a dictation-shortcut event, on the main thread: in toggle
// mode a press starts or stops a dictation; in push-to-talk mode a press starts and a release
// stops. Until the controller exists the event ends here.
void on_dictation_shortcut(shell::App& app, const shortcut::ShortcutEvent& event);

}  // namespace tarnwick::commands::dictation::controller_hook
