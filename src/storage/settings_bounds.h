#pragma once

#include <array>
#include <cstddef>
#include <expected>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "platform/monitors.h"
#include "storage/settings_model.h"

// What the settings keep of a page's record: each value held to what the app can use. Beside the
// reading rules (settings_model_reader), which say what a record looks like, these say how far
// each value may go, so that no page (nor a script playing one) can store a value that the app
// then shows, sends or places by.
namespace tarnwick::storage::settings_bounds {

// An accelerator names each modifier once and one key ("CommandOrControl+Option+Shift+Super+
// BracketRight" is 50 characters).
inline constexpr std::size_t MAX_SHORTCUT_CHARACTERS = 64;
// A language tag (BCP 47 keeps every tag it registers within 35 characters), "auto" or "same".
inline constexpr std::size_t MAX_LANGUAGE_CHARACTERS = 35;
// Input device names are short labels the sound system gives ("HDA Intel PCH: ALC3246 Analog
// (hw:0,0)").
inline constexpr std::size_t MAX_DEVICE_NAME_CHARACTERS = 256;
// The pill keeps a position for each display it was shown on, named as the desktop names the
// display ("DP-1", a model name) or by its size and place ("2560x1440+0+0").
inline constexpr std::size_t MAX_DISPLAYS = 64;
inline constexpr std::size_t MAX_DISPLAY_NAME_CHARACTERS = 128;
// The statistics the stat strip can show, and how many of them it shows.
inline constexpr std::array<std::string_view, 7> STAT_PICKS = {
    "words", "wpm", "saved", "peakDay", "longestDictation", "currentStreak", "longestStreak"};
inline constexpr std::size_t MAX_STAT_PICKS = 5;

// Where the record's positions must stay: the displays as the desktop reports them, and the size
// of the companion bar in logical points.
struct Reach {
  std::span<const platform::Monitor> monitors;
  double companion_width = 0;
  double companion_height = 0;
};

// `from_page` as it may be stored over `stored` (the record as the app holds it now), or the
// refusal that names the first value out of bounds:
// - a companion bar's corner the page moved is pulled onto a display's work area, as the bar's
//   own position command pulls it; each pill offset it moved or added into the largest work area
//   of the displays. A position sent back as stored is kept as it is: it may be the place on a
//   display that is not connected now, and no display now connected says where that one lies;
// - the shortcut, the two languages and the display names are plain lines (base/plain_line) of at
//   most their MAX_ characters; at most MAX_DISPLAYS displays;
// - the stat picks are among STAT_PICKS, at most MAX_STAT_PICKS of them;
// - the vocabulary keeps the words rules (storage/words_rules).
// A value the app holds already is never refused (a display named by an older version, a pick of
// a newer one, a list that came over its bound from elsewhere and does not grow): a page sends
// back the whole record it read, and refusing what it did not change would block every save.
// Pure; linear in the record, n log n in its lists.
std::expected<models::PublicAppSettings, std::string> bounded(
    models::PublicAppSettings from_page, const models::AppSettingsFields& stored,
    const Reach& reach);

// The refusal of `device` as the pinned microphone's name; none when it can be kept.
std::optional<std::string> refuse_device_name(std::string_view device);

// False when a number of the record is not finite: such a record is written as null, which its
// reader then refuses, and would turn into the defaults at the next start.
bool all_finite(const models::AppSettingsFields& settings);

}  // namespace tarnwick::storage::settings_bounds
