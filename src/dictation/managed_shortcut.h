#pragma once

#include <expected>
#include <optional>
#include <string>

#include "runtime/poisoning_mutex.h"

namespace tarnwick::shell {
class App;
}

namespace tarnwick::shortcuts {

namespace managed_shortcut_slot {
// The accelerator text of the dictation shortcut this module registered last and has not asked
// the facility to unregister since; empty at start, after a change to none, after a failed
// registration and after quit. Process-wide: the app has one dictation shortcut.
extern runtime::PoisoningMutex<std::optional<std::string>> SLOT;
}  // namespace managed_shortcut_slot

// Makes `shortcut` (trimmed; blank counts as none) the one registered dictation shortcut, whose
// presses and releases go to the dictation controller. An unchanged text is left alone; none
// unregisters the current one. Fails with "failed to register shortcut '{}': {}" (and then leaves
// no dictation shortcut) or "failed to lock shortcut state: {}". Meant for the main thread; the
// slot's lock is held across the facility calls, so two changes never interleave.
std::expected<void, std::string> update_global_shortcut(shell::App& app,
                                                        std::optional<std::string> shortcut);
// Removes the dictation shortcut at quit; does nothing when the slot's lock is poisoned.
void unregister_managed_shortcut(shell::App& app);

// The accelerator text the slot holds, or the poisoned lock's message.
std::expected<std::optional<std::string>, std::string> current_shortcut();

}  // namespace tarnwick::shortcuts
