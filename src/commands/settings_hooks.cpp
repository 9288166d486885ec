/*
 * Passes a settings save's transcript retention and analytics choice on, unchanged, to their
 * storage and account functions. The overlay hook answers success without doing any work, and the
 * companion-bar hook ignores its arguments.
 */
#include "commands/settings_hooks.h"

#include "auth/api/analytics_preference.h"
#include "storage/retention.h"

namespace tarnwick::commands::settings_hooks {

std::expected<uint64_t, std::string> trim_transcripts_for_retention(shell::App& app,
                                                                    std::optional<uint32_t> days) {
  return storage::retention::apply_transcript_retention(app, days);
}

void sync_analytics_preference(shell::App& app, bool analytics_enabled) {
  auth::api::sync_analytics_preference(app, analytics_enabled);
}

// The caller always sees success here, so a save never logs an overlay failure through this hook.
std::expected<void, std::string> refresh_notch_overlay(shell::App&) { return {}; }

void update_companion_visibility(shell::App&, const storage::models::PublicAppSettings&, bool,
                                 bool) {}

}  // namespace tarnwick::commands::settings_hooks
