/*
 * Keeps the app's one dictation global shortcut registered with the shell facility, and records in
 * a process-wide poisoning mutex slot what was registered or refused. update_global_shortcut trims
 * the requested text, then replace unregisters the old accelerator before registering the new one,
 * whose every press and release goes to the dictation shortcut handler. The slot's lock stays held
 * across those facility calls. current_shortcut and registration read a copy of the slot, and
 * unregister_managed_shortcut empties it at quit.
 */
#include "dictation/managed_shortcut.h"

#include <utility>

#include "base/log.h"
#include "dictation/shortcut.h"
#include "shell/app.h"
#include "shell/shortcut_keys.h"
#include "text/unicode.h"

namespace tarnwick::shortcuts {

namespace managed_shortcut_slot {
runtime::PoisoningMutex<ManagedShortcut> SLOT;
}  // namespace managed_shortcut_slot

namespace {

constexpr std::string_view LOG_TARGET = "tarnwick_lib::shortcuts";

std::optional<std::string> normalise(std::optional<std::string> shortcut) {
  if (!shortcut) return std::nullopt;
  // Blank after trimming counts as none: "  " gives none, so replace only unregisters.
  const auto trimmed = text::unicode::trim(*shortcut);
  if (trimmed.empty()) return std::nullopt;
  return std::string(trimmed);
}

// Every press and every release goes on: push-to-talk stops on the release.
void on_dictation_key(shell::App& app, const shell::Accelerator&, shell::ShortcutState state) {
  dictation::shortcut::handle_shortcut(app, state);
}

std::expected<void, std::string> replace(shell::App& app, ManagedShortcut& slot,
                                         std::optional<std::string> wanted) {
  if (slot.registered) {
    // An identical text keeps the existing registration; any other text, or none, removes it
    // first, so at most one accelerator is registered.
    if (wanted && *wanted == *slot.registered) return {};
    (void)shell::unregister_global_shortcut(app, *slot.registered);
    slot.registered.reset();
  }
  // A later change, even to none, forgets an earlier refusal.
  slot.refused.reset();
  if (!wanted) return {};
  auto registered = shell::register_global_shortcut(
      app, *wanted, [&app](const shell::Accelerator& accelerator, shell::ShortcutState state) {
        on_dictation_key(app, accelerator, state);
      });
  if (!registered) {
    // Formatted before wanted and the error are moved into the refusal.
    auto failure = "failed to register shortcut '" + *wanted + "': " + registered.error();
    slot.refused = RefusedShortcut{std::move(*wanted), std::move(registered).error()};
    return std::unexpected(std::move(failure));
  }
  log::info(LOG_TARGET, "global shortcut registered: {}", *wanted);
  slot.registered = std::move(wanted);
  return {};
}

}  // namespace

std::expected<void, std::string> update_global_shortcut(shell::App& app,
                                                        std::optional<std::string> shortcut) {
  auto slot = managed_shortcut_slot::SLOT.lock();
  if (!slot) {
    return std::unexpected(std::string("failed to lock shortcut state: ") +
                           runtime::PoisonedLock::MESSAGE);
  }
  return replace(app, **slot, normalise(std::move(shortcut)));
}

void unregister_managed_shortcut(shell::App& app) {
  auto slot = managed_shortcut_slot::SLOT.lock();
  if (!slot) return;
  // The slot is emptied before the unregister call, so it reads empty even if unregistering fails.
  auto previous = std::exchange(**slot, ManagedShortcut{});
  if (previous.registered) (void)shell::unregister_global_shortcut(app, *previous.registered);
}

std::expected<std::optional<std::string>, std::string> current_shortcut() {
  // Takes the lock once through registration and moves the copy's text out.
  auto slot = registration();
  if (!slot) return std::unexpected(std::move(slot.error()));
  return std::move(slot->registered);
}

std::expected<ManagedShortcut, std::string> registration() {
  auto slot = managed_shortcut_slot::SLOT.lock();
  if (!slot) return std::unexpected(std::string(runtime::PoisonedLock::MESSAGE));
  return **slot;
}

}  // namespace tarnwick::shortcuts
