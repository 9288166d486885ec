#pragma once

#include <expected>
#include <optional>
#include <string>

#include "runtime/poisoning_mutex.h"

namespace tarnwick::shell {
class App;
}

namespace tarnwick::shortcuts {

// A text the facility would not register, and its reason (such as another application holding
// the keys).
struct RefusedShortcut {
  std::string shortcut;
  std::string reason;
  bool operator==(const RefusedShortcut&) const = default;
};

// What the slot knows about the dictation shortcut. At most one of the two is set.
struct ManagedShortcut {
  // The accelerator text this module registered last and has not asked the facility to
  // unregister since.
  std::optional<std::string> registered;
  // The text last asked for, while the facility refused it and no change came after.
  std::optional<RefusedShortcut> refused;
  bool operator==(const ManagedShortcut&) const = default;
};

namespace managed_shortcut_slot {
// Empty at start, after a change to none and after quit; after a failed registration it holds
// only the refusal. Process-wide: the app has one dictation shortcut.
extern runtime::PoisoningMutex<ManagedShortcut> SLOT;
}  // namespace managed_shortcut_slot

// Makes `shortcut` (trimmed; blank counts as none) the one registered dictation shortcut, whose
// presses and releases go to the dictation controller. An unchanged text is left alone; none
// unregisters the current one. Fails with "failed to register shortcut '{}': {}" (and then leaves
// no dictation shortcut, the refusal kept for `registration`) or "failed to lock shortcut state:
// {}". Meant for the main thread; the slot's lock is held across the facility calls, so two
// changes never interleave.
std::expected<void, std::string> update_global_shortcut(shell::App& app,
                                                        std::optional<std::string> shortcut);
// Removes the dictation shortcut at quit; does nothing when the slot's lock is poisoned.
void unregister_managed_shortcut(shell::App& app);

// The registered accelerator text, none while none is, or the poisoned lock's message.
std::expected<std::optional<std::string>, std::string> current_shortcut();

// The registered text or the refused one with its reason, or the poisoned lock's message.
std::expected<ManagedShortcut, std::string> registration();

}  // namespace tarnwick::shortcuts
