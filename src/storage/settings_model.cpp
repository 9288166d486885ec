/*
 * Provides wire names for the settings enumerations, default values, the conversions between page
 * and stored records, and both JSON forms of a record. Both JSON forms come from one template
 * writer, so their keys and value shapes cannot drift apart; only the JSON type chosen decides the
 * key order. wire_name indexes each names array by the enumerator's underlying value, so each
 * array must follow its enum's declaration order.
 */
#include "storage/settings_model.h"

namespace tarnwick::storage::models {

// For example, PushToTalk has value 1 and gives DICTATION_MODE_NAMES[1].
std::string_view wire_name(DictationMode mode) {
  return DICTATION_MODE_NAMES[static_cast<std::size_t>(mode)];
}
std::string_view wire_name(Tone tone) { return TONE_NAMES[static_cast<std::size_t>(tone)]; }
std::string_view wire_name(ThemePreference theme) {
  return THEME_PREFERENCE_NAMES[static_cast<std::size_t>(theme)];
}
std::string_view wire_name(OverlayPlacement placement) {
  return OVERLAY_PLACEMENT_NAMES[static_cast<std::size_t>(placement)];
}

std::string default_spoken_language() { return "auto"; }
std::string default_output_language() { return "same"; }
// Five picks, which is MAX_STAT_PICKS in settings_bounds.
std::vector<std::string> default_home_stat_picks() {
  return {"words", "wpm", "saved", "currentStreak", "longestStreak"};
}

PublicAppSettings StoredAppSettings::to_public() const { return PublicAppSettings{*this}; }

// Every field comes from the pages' record except input_device, which is overwritten with this
// record's value.
StoredAppSettings StoredAppSettings::merge_from_public(PublicAppSettings from_pages) const {
  StoredAppSettings merged{std::move(from_pages)};
  merged.input_device = input_device;
  return merged;
}

namespace {

// Sets the 21 keys in declared order: an ordered_json keeps that order, a json sorts them.
template <typename Json>
Json write_fields(const AppSettingsFields& settings) {
  // Absent optionals are written as null, never omitted, so every key is always present.
  auto optional = [](const auto& value) { return value ? Json(*value) : Json(nullptr); };
  // An empty map still writes an empty object rather than null.
  Json positions = Json::object();
  for (const auto& [display, position] : settings.floating_overlay_positions) {
    Json entry = Json::object();
    entry["x"] = position.x;
    entry["y"] = position.y;
    positions[display] = std::move(entry);
  }
  Json out = Json::object();
  out["shortcut"] = settings.shortcut;
  out["dictationMode"] = wire_name(settings.dictation_mode);
  out["autoPaste"] = settings.auto_paste;
  out["showDictationBar"] = settings.show_dictation_bar;
  out["showTranscriptPreview"] = settings.show_transcript_preview;
  out["companionX"] = optional(settings.companion_x);
  out["companionY"] = optional(settings.companion_y);
  out["soundOnStartStop"] = settings.sound_on_start_stop;
  out["tone"] = wire_name(settings.tone);
  out["spokenLanguage"] = settings.spoken_language;
  out["outputLanguage"] = settings.output_language;
  // The list is written as given; save_settings empties it before storing.
  out["vocabulary"] = settings.vocabulary;
  out["keepAudioRecordings"] = settings.keep_audio_recordings;
  out["transcriptRetentionDays"] = optional(settings.transcript_retention_days);
  out["betaUpdatesEnabled"] = settings.beta_updates_enabled;
  out["themePreference"] = wire_name(settings.theme_preference);
  out["inputDevice"] = optional(settings.input_device);
  out["homeStatPicks"] = settings.home_stat_picks;
  out["analyticsEnabled"] = settings.analytics_enabled;
  out["overlayPlacement"] = wire_name(settings.overlay_placement);
  out["floatingOverlayPositions"] = std::move(positions);
  return out;
}

}  // namespace

nlohmann::ordered_json to_public_json(const AppSettingsFields& settings) {
  return write_fields<nlohmann::ordered_json>(settings);
}

// nlohmann::json keeps object keys sorted, so equal records dump to equal text, which revision_of
// relies on.
nlohmann::json to_stored_json(const AppSettingsFields& settings) {
  return write_fields<nlohmann::json>(settings);
}

}  // namespace tarnwick::storage::models
