#include "commands/settings.h"

#include "auth/api/analytics_preference.h"
#include "base/error.h"
#include "base/event_names.h"
#include "base/json_args.h"
#include "base/log.h"
#include "base/try.h"
#include "bindings/command_names.h"
#include "bindings/dispatcher.h"
#include "dictation/app_state.h"
#include "dictation/managed_shortcut.h"
#include "dictation/state.h"
#include "panels/companion_bar.h"
#include "panels/panels.h"
#include "panels/window_operations.h"
#include "shell/app.h"
#include "shell/events.h"
#include "storage/retention.h"
#include "storage/settings.h"
#include "storage/settings_bounds.h"
#include "storage/settings_model_reader.h"

namespace tarnwick::commands::settings {

namespace {

using storage::models::PublicAppSettings;

constexpr std::string_view LOG_TARGET = "tarnwick_lib::commands::settings";

// The "revision" member of the `settings` argument: the revision of the settings the page read
// (`get_settings` answers it in the record). Required: a save without one would go over whatever
// landed since, the account's words included.
struct SettingsRevision {
  std::string revision;
};

// Found by the dispatcher through argument-dependent lookup; the record itself is read by its own
// reader, which skips this member.
std::expected<SettingsRevision, std::string> decode_json_argument(
    const nlohmann::json& value, std::type_identity<SettingsRevision>) {
  const auto found = value.is_object() ? value.find("revision") : value.end();
  if (found == value.end() || found->is_null() ||
      (found->is_string() && found->get_ref<const std::string&>().empty())) {
    return std::unexpected(std::string(storage::settings::NO_REVISION));
  }
  if (!found->is_string()) return std::unexpected(json_args::invalid_type(*found, "a string"));
  return SettingsRevision{found->get<std::string>()};
}

void apply_retention(shell::App& app, const PublicAppSettings& settings) {
  auto deleted =
      storage::retention::apply_transcript_retention(app, settings.transcript_retention_days);
  if (!deleted) {
    log::warn(LOG_TARGET, "failed to apply transcript retention: {}", deleted.error());
  } else if (*deleted > 0) {
    log::info(LOG_TARGET, "retention window deleted {} transcript(s)", *deleted);
    events::emit_logged(app, event_names::TRANSCRIPT_UPDATED);
  }
}

// The re-placement waits for the main thread, which is running this command: it goes to a
// blocking-pool thread (which the runtime joins before the app goes away) and the save does not
// wait for it.
void replace_overlay_in_background(shell::App& app) {
  const bool started = app.runtime().spawn_blocking([&app] {
    if (auto placed = panels::refresh_overlay(app); !placed) {
      log::warn(LOG_TARGET, "failed to re-place overlay after placement change: {}",
                placed.error());
    }
  });
  if (!started) {
    log::warn(LOG_TARGET, "failed to re-place overlay after placement change: {}",
              "the runtime is shutting down");
  }
}

bindings::CommandOutcome get_settings(bindings::Call& call) {
  return to_page_json(storage::settings::load_settings(call.app()));
}

// The page's record held to what the app can use, against the displays as they are now.
error::AppResult<PublicAppSettings> bounded(shell::App& app, PublicAppSettings from_page,
                                            const PublicAppSettings& previous) {
  const auto monitors = panels::available_monitors(app);
  const storage::settings_bounds::Reach reach{.monitors = monitors,
                                              .companion_width = bubble::BAR_WIDTH,
                                              .companion_height = bubble::BAR_HEIGHT};
  auto kept = storage::settings_bounds::bounded(std::move(from_page), previous, reach);
  if (!kept) return std::unexpected(error::AppError::invalid(std::move(kept).error()));
  return std::move(*kept);
}

bindings::CommandOutcome save_settings_cmd(bindings::Call& call) {
  auto from_page = TRY(call.arg<PublicAppSettings>("settings"));
  const auto revision = TRY(call.arg<SettingsRevision>("settings"));
  auto& app = call.app();
  const auto previous = storage::settings::load_settings(app).to_public();
  const auto settings = TRY(bounded(app, std::move(from_page), previous));
  auto saved = storage::settings::save_public_settings(app, settings, revision.revision);
  if (!saved) return std::unexpected(error::AppError::storage(saved.error().display()));
  apply_retention(app, settings);
  if (settings.overlay_placement != previous.overlay_placement) replace_overlay_in_background(app);
  if (settings.analytics_enabled != previous.analytics_enabled) {
    auth::api::sync_analytics_preference(app, settings.analytics_enabled);
  }
  if (auto updated = shortcuts::update_global_shortcut(app, settings.shortcut); !updated) {
    log::warn(LOG_TARGET, "failed to update shortcut after save: {}", updated.error());
  }
  panels::panels_of(app).update_companion_visibility(app, settings.show_dictation_bar,
                                                     dictation::state::dictation_active(app),
                                                     /*force=*/false);
  // The Words page reloads on the first; every page that shows settings on the second.
  if (saved->vocabulary_changed) events::emit_logged(app, event_names::WORDS_UPDATED);
  events::emit_logged(app, event_names::SETTINGS_UPDATED);
  return nullptr;
}

bindings::CommandOutcome set_input_device_cmd(bindings::Call& call) {
  auto device = call.arg<std::optional<std::string>>("device");
  if (!device) return std::unexpected(device.error());
  // A name beyond what a sound system gives is no device's, and would be stored and sent to every
  // page with the settings.
  if (*device) {
    if (auto refused = storage::settings_bounds::refuse_device_name(**device)) {
      return std::unexpected(error::AppError::invalid(std::move(*refused)));
    }
  }
  if (auto saved = storage::settings::set_input_device(call.app(), std::move(*device)); !saved) {
    return std::unexpected(error::AppError::storage(saved.error().display()));
  }
  events::emit_logged(call.app(), event_names::SETTINGS_UPDATED);
  return nullptr;
}

}  // namespace

nlohmann::ordered_json to_page_json(const storage::models::StoredAppSettings& settings) {
  auto answer = storage::models::to_public_json(settings.to_public());
  answer["revision"] = storage::settings::revision_of(settings);
  return answer;
}

void register_commands(bindings::CommandTable& table) {
  table.add(bindings::command_names::GET_SETTINGS, bindings::Execution::Sync, get_settings);
  table.add(bindings::command_names::SAVE_SETTINGS_CMD, bindings::Execution::Sync,
            save_settings_cmd);
  table.add(bindings::command_names::SET_INPUT_DEVICE_CMD, bindings::Execution::Sync,
            set_input_device_cmd);
}

}  // namespace tarnwick::commands::settings
