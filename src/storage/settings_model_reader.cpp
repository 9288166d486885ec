/*
 * Turns a JSON token stream into a settings record by describing each member as a Field. A Field
 * holds the wire key, its aliases, whether the key is required, and a reader closure from an
 * `into` overload that writes straight into the record. settings_fields binds those closures to
 * one record's members. read_settings then hands the list to read_struct inside
 * json_tokens::read_all, and returns the filled record only if the whole read succeeds. The stored
 * and public forms share one field list and differ only in the record type and the name passed as
 * `what`. JSON values are turned into tokens first, so every entry point follows the same path.
 */
#include "storage/settings_model_reader.h"

#include <span>
#include <vector>

#include "base/try.h"

namespace tarnwick::storage::models {

namespace {

using json_tokens::Field;
using json_tokens::Reader;
using json_tokens::Tokens;
using ReadResult = std::expected<void, std::string>;

constexpr std::string_view STORED_RECORD = "struct StoredAppSettings";
constexpr std::string_view PUBLIC_RECORD = "struct PublicAppSettingsDeserializeHelper";

// Readers that store one member into its place in the record being read.
auto into(bool& target) {
  // The closure keeps a reference to `target`, so it must run while the record it writes into is
  // alive.
  return [&target](Reader& reader) -> ReadResult {
    target = TRY(reader.read_bool());
    return {};
  };
}
auto into(double& target) {
  return [&target](Reader& reader) -> ReadResult {
    target = TRY(reader.read_f64());
    return {};
  };
}
auto into(std::string& target) {
  return [&target](Reader& reader) -> ReadResult {
    target = TRY(reader.read_string());
    return {};
  };
}
auto into(std::vector<std::string>& target) {
  return [&target](Reader& reader) -> ReadResult {
    target = TRY(reader.read_string_list());
    return {};
  };
}
// The index that read_variant reports is cast straight to Enum, so the order of `names` must match
// the enumerators' values. The closure also holds `names` by reference, so the array must outlive
// it.
template <typename Enum, std::size_t N>
auto into(Enum& target, const std::array<std::string_view, N>& names) {
  return [&target, &names](Reader& reader) -> ReadResult {
    target = static_cast<Enum>(TRY(reader.read_variant(names)));
    return {};
  };
}
// A present null is accepted only by the optional members.
template <typename T>
auto into(std::optional<T>& target) {
  return [&target](Reader& reader) -> ReadResult {
    // The null is consumed with next() so the reader moves past it, and the member is cleared
    // rather than left at its earlier value.
    if (reader.next_is_null()) {
      reader.next();
      target.reset();
      return {};
    }
    // Only double and uint32_t get their own readers; every other T is read as a string.
    if constexpr (std::is_same_v<T, double>) {
      target = TRY(reader.read_f64());
    } else if constexpr (std::is_same_v<T, uint32_t>) {
      target = TRY(reader.read_u32());
    } else {
      target = TRY(reader.read_string());
    }
    return {};
  };
}

ReadResult read_position(Reader& reader, FloatingOverlayPosition& position) {
  // Both coordinates are required, so a position missing "y" fails the whole settings read.
  const Field fields[] = {{"x", {}, true, into(position.x)}, {"y", {}, true, into(position.y)}};
  return read_struct(reader, "struct FloatingOverlayPosition", fields);
}

auto into(std::map<std::string, FloatingOverlayPosition>& target) {
  return [&target](Reader& reader) -> ReadResult {
    // Entries are collected in a local map and assigned only after the whole map has read, so a
    // failure part-way leaves `target` untouched.
    std::map<std::string, FloatingOverlayPosition> positions;
    TRY_VOID(reader.read_map([&positions](Reader& inner, std::string display) -> ReadResult {
      FloatingOverlayPosition position;
      TRY_VOID(read_position(inner, position));
      // A display name given twice keeps its last position, since operator[] overwrites the
      // earlier entry.
      positions[std::move(display)] = position;
      return {};
    }));
    target = std::move(positions);
    return {};
  };
}

// The 21 members in declared order; the six required ones have no default.
std::vector<Field> settings_fields(AppSettingsFields& s) {
  // Each entry is {wire key, aliases, required, reader}. The readers point into `s`, so the
  // returned list is usable only while `s` lives.
  return {
      {"shortcut", {}, true, into(s.shortcut)},
      {"dictationMode", {}, true, into(s.dictation_mode, DICTATION_MODE_NAMES)},
      {"autoPaste", {}, true, into(s.auto_paste)},
      {"showDictationBar", {"showBubble", "show_bubble"}, false, into(s.show_dictation_bar)},
      {"showTranscriptPreview", {}, false, into(s.show_transcript_preview)},
      {"companionX", {}, false, into(s.companion_x)},
      {"companionY", {}, false, into(s.companion_y)},
      {"soundOnStartStop", {}, true, into(s.sound_on_start_stop)},
      {"tone", {}, true, into(s.tone, TONE_NAMES)},
      {"spokenLanguage", {}, false, into(s.spoken_language)},
      {"outputLanguage", {}, false, into(s.output_language)},
      {"vocabulary", {}, true, into(s.vocabulary)},
      {"keepAudioRecordings", {}, false, into(s.keep_audio_recordings)},
      {"transcriptRetentionDays", {}, false, into(s.transcript_retention_days)},
      {"betaUpdatesEnabled", {}, false, into(s.beta_updates_enabled)},
      {"themePreference", {}, false, into(s.theme_preference, THEME_PREFERENCE_NAMES)},
      {"inputDevice", {}, false, into(s.input_device)},
      {"homeStatPicks", {}, false, into(s.home_stat_picks)},
      {"analyticsEnabled", {}, false, into(s.analytics_enabled)},
      {"overlayPlacement", {}, false, into(s.overlay_placement, OVERLAY_PLACEMENT_NAMES)},
      {"floatingOverlayPositions", {}, false, into(s.floating_overlay_positions)},
  };
}

template <typename Record>
std::expected<Record, std::string> read_settings(Tokens tokens, std::string_view what) {
  // Members the input omits keep whatever the default-constructed Record holds. Record must bind
  // to AppSettingsFields& for settings_fields to accept it.
  Record record;
  const auto fields = settings_fields(record);
  // Any error from read_struct or read_all is returned as it is, and the partly filled record is
  // dropped.
  TRY_VOID(json_tokens::read_all(
      std::move(tokens), [&](Reader& reader) { return read_struct(reader, what, fields); }));
  return record;
}

}  // namespace

std::expected<StoredAppSettings, std::string> read_stored_settings(Tokens tokens) {
  return read_settings<StoredAppSettings>(std::move(tokens), STORED_RECORD);
}

// Converting the value to tokens first makes it follow exactly the rules of the token overload.
std::expected<StoredAppSettings, std::string> read_stored_settings(const nlohmann::json& value) {
  return read_stored_settings(json_tokens::tokens_from_value(value));
}

std::expected<PublicAppSettings, std::string> read_public_settings(Tokens tokens) {
  return read_settings<PublicAppSettings>(std::move(tokens), PUBLIC_RECORD);
}

std::expected<Tone, std::string> decode_token_argument(Tokens tokens, std::type_identity<Tone>) {
  // Tone::Natural only gives `tone` a starting value; on a failed read the error is returned
  // instead.
  Tone tone = Tone::Natural;
  TRY_VOID(json_tokens::read_all(std::move(tokens), into(tone, TONE_NAMES)));
  return tone;
}

std::expected<Tone, std::string> decode_tone_argument(const nlohmann::json& value) {
  return decode_token_argument(json_tokens::tokens_from_value(value), std::type_identity<Tone>{});
}

std::expected<PublicAppSettings, std::string> decode_token_argument(
    Tokens tokens, std::type_identity<PublicAppSettings>) {
  // A public-settings argument is read by the same rules as read_public_settings.
  return read_public_settings(std::move(tokens));
}

}  // namespace tarnwick::storage::models
