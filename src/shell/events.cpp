/*
 * Thin wrappers over the app's event bus that differ only in what happens on failure. The two
 * logged forms report the bus's error as a warning under LOG_TARGET and return nothing.
 * emit_required returns that error untouched.
 */
#include "shell/events.h"

#include "base/log.h"
#include "shell/app.h"

namespace tarnwick::events {

void emit_logged(shell::App& app, std::string_view event, nlohmann::json payload) {
  if (auto sent = app.events().emit(event, std::move(payload)); !sent) {
    log::warn(LOG_TARGET, "failed to emit {}: {}", event, sent.error());
  }
}

void emit_to_logged(shell::App& app, std::string_view label, std::string_view event,
                    nlohmann::json payload) {
  if (auto sent = app.events().emit_to(label, event, std::move(payload)); !sent) {
    log::warn(LOG_TARGET, "failed to emit {} to {}: {}", event, label, sent.error());
  }
}

std::expected<void, std::string> emit_required(shell::App& app, std::string_view event,
                                               nlohmann::json payload) {
  return app.events().emit(event, std::move(payload));
}

}  // namespace tarnwick::events
