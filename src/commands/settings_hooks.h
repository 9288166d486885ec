#pragma once

#include <cstdint>
#include <expected>
#include <optional>
#include <string>

#include "storage/settings_model.h"

namespace tarnwick::shell {
class App;
}

namespace tarnwick::commands::settings_hooks {

// What a settings save applies to parts of the running system that are built elsewhere. Each
// function here is the seam through which `save_settings_cmd` reaches its owner; the overlay
// and companion-bar seams do nothing until those panels exist.

// History retention: permanently deletes transcripts older than `days` under the active data
// root (none keeps everything). Gives the number deleted or the database error's text.
std::expected<uint64_t, std::string> trim_transcripts_for_retention(shell::App& app,
                                                                    std::optional<uint32_t> days);

// Sends the analytics choice to the account service in the background when a valid session
// exists; returns at once and never fails.
void sync_analytics_preference(shell::App& app, bool analytics_enabled);

// Re-places the recording overlay for the current settings. Not on the main thread: it hands the
// work to the main thread and waits for it.
// FIXME: notch_overlay::refresh_notch_overlay.
std::expected<void, std::string> refresh_notch_overlay(shell::App& app);

// Shows the companion dictation bar when `force` is set or (`dictation_active` and
// "showDictationBar" is on); hides it otherwise.
// FIXME: bubble::update_companion_visibility.
void update_companion_visibility(shell::App& app,
                                 const storage::models::PublicAppSettings& settings,
                                 bool dictation_active, bool force);

}  // namespace tarnwick::commands::settings_hooks
