#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tarnwick::storage::models {

// The enumerations of the settings travel as their wire names (case-sensitive).
// How the dictation shortcut drives a dictation: in toggle mode a press starts or stops it; in
// push-to-talk mode a press starts it and the release stops it. The dictation controller reads it
// as `dictation::mode::DictationMode`.
enum class DictationMode : uint8_t { Toggle, PushToTalk };
enum class Tone : uint8_t { Natural, Professional };
enum class ThemePreference : uint8_t { System, Light, Dark };
enum class OverlayPlacement : uint8_t { Auto, Notch, Floating };

inline constexpr std::array<std::string_view, 2> DICTATION_MODE_NAMES = {"toggle", "pushToTalk"};
inline constexpr std::array<std::string_view, 2> TONE_NAMES = {"natural", "professional"};
inline constexpr std::array<std::string_view, 3> THEME_PREFERENCE_NAMES = {"system", "light",
                                                                           "dark"};
inline constexpr std::array<std::string_view, 3> OVERLAY_PLACEMENT_NAMES = {"auto", "notch",
                                                                            "floating"};

std::string_view wire_name(DictationMode mode);
std::string_view wire_name(Tone tone);
std::string_view wire_name(ThemePreference theme);
std::string_view wire_name(OverlayPlacement placement);

// The accelerator text of the dictation shortcut, such as "Alt+Space"; a plain JSON string.
using ShortcutBinding = std::string;

// The floating pill's top-left corner in logical points from the top-left of its display's work
// area, kept per display.
struct FloatingOverlayPosition {
  double x = 0;
  double y = 0;
  bool operator==(const FloatingOverlayPosition&) const = default;
};

std::string default_spoken_language();
std::string default_output_language();
std::vector<std::string> default_home_stat_picks();

// The 21 device-wide preferences, in their declared order (the order they are written for the
// pages). A default-constructed record holds every default. Plain value; copies are deep.
struct AppSettingsFields {
  ShortcutBinding shortcut = "Alt+Space";
  DictationMode dictation_mode = DictationMode::Toggle;
  bool auto_paste = false;
  bool show_dictation_bar = false;
  bool show_transcript_preview = true;
  std::optional<double> companion_x;
  std::optional<double> companion_y;
  bool sound_on_start_stop = false;
  Tone tone = Tone::Natural;
  std::string spoken_language = default_spoken_language();
  std::string output_language = default_output_language();
  // The active account's vocabulary; the settings store always keeps it empty.
  std::vector<std::string> vocabulary;
  bool keep_audio_recordings = true;
  std::optional<uint32_t> transcript_retention_days;
  bool beta_updates_enabled = false;
  ThemePreference theme_preference = ThemePreference::System;
  // The pinned microphone by name; none follows the system default.
  std::optional<std::string> input_device;
  std::vector<std::string> home_stat_picks = default_home_stat_picks();
  bool analytics_enabled = true;
  OverlayPlacement overlay_placement = OverlayPlacement::Auto;
  // Keyed by the display key of the overlay's monitor.
  std::map<std::string, FloatingOverlayPosition> floating_overlay_positions;

  bool operator==(const AppSettingsFields&) const = default;
};

// The settings record exchanged with the pages.
struct PublicAppSettings : AppSettingsFields {};

// The settings record as the settings store keeps it under "appSettings".
struct StoredAppSettings : AppSettingsFields {
  PublicAppSettings to_public() const;
  // The record to store for a save from the pages: every field from `from_pages` except the
  // microphone choice, which has its own write path and is kept from this record.
  StoredAppSettings merge_from_public(PublicAppSettings from_pages) const;
};

// The pages' form: compact-ready, all 21 keys in declared order, none omitted.
nlohmann::ordered_json to_public_json(const AppSettingsFields& settings);
// The stored form: the same 21 keys in ascending byte order of their names.
nlohmann::json to_stored_json(const AppSettingsFields& settings);

}  // namespace tarnwick::storage::models
