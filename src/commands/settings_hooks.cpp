#include "commands/settings_hooks.h"

namespace tarnwick::commands::settings_hooks {

std::expected<uint64_t, std::string> trim_transcripts_for_retention(shell::App&,
                                                                    std::optional<uint32_t>) {
  return 0;
}

void sync_analytics_preference(shell::App&, bool) {}

std::expected<void, std::string> refresh_notch_overlay(shell::App&) { return {}; }

void update_companion_visibility(shell::App&, const storage::models::PublicAppSettings&, bool,
                                 bool) {}

}  // namespace tarnwick::commands::settings_hooks
