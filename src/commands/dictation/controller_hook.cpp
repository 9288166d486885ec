#include "commands/dictation/controller_hook.h"

namespace tarnwick::commands::dictation::controller_hook {

void on_dictation_shortcut(shell::App&, const shortcut::ShortcutEvent&) {
  // FIXME: start or stop the dictation once the dictation controller exists.
}

}  // namespace tarnwick::commands::dictation::controller_hook
