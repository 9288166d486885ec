#include "storage/settings_bounds.h"

#include <fmt/format.h>
#include <fmt/ranges.h>

#include <algorithm>
#include <cmath>
#include <set>

#include "base/try.h"
#include "storage/plain_names.h"
#include "storage/words_rules.h"

namespace tarnwick::storage::settings_bounds {

namespace {

using Refusal = std::optional<std::string>;

// A text the app holds already passes as it is; a new one is held to the plain-name rule.
Refusal refuse_new_text(std::string_view what, std::string_view text, std::string_view held,
                        std::size_t max_characters) {
  if (text == held) return std::nullopt;
  return plain_names::refuse_name(what, text, max_characters);
}

// The corner is one position: when either number moved, both are pulled onto a display's work area;
// when the page sent back the corner it read, it stays as stored, even where no display now shows
// it (the bar goes back there once the display it was on is connected again).
void pull_companion_onto_work_area(models::PublicAppSettings& settings,
                                   const models::AppSettingsFields& stored, const Reach& reach) {
  if (!settings.companion_x && !settings.companion_y) return;
  if (settings.companion_x == stored.companion_x && settings.companion_y == stored.companion_y) {
    return;
  }
  const auto corner = platform::onto_work_area(
      reach.monitors, {settings.companion_x.value_or(0), settings.companion_y.value_or(0)},
      reach.companion_width, reach.companion_height);
  if (settings.companion_x) settings.companion_x = corner.x;
  if (settings.companion_y) settings.companion_y = corner.y;
}

// A pill offset counts from the top-left corner of a display's work area, in logical points; the
// pill is placed within that work area, so an offset beyond the largest one places it nowhere
// else. An offset the page sent back as stored stays: it may belong to a display that is not
// connected now, and is the pill's place there once it is again.
void pull_pill_offsets_within_reach(models::PublicAppSettings& settings,
                                    const models::AppSettingsFields& stored, const Reach& reach) {
  if (reach.monitors.empty()) return;
  double width = 0;
  double height = 0;
  for (const auto& monitor : reach.monitors) {
    const double scale = monitor.scale > 0 ? monitor.scale : 1;
    width = std::max(width, monitor.work_area.width / scale);
    height = std::max(height, monitor.work_area.height / scale);
  }
  for (auto& [display, offset] : settings.floating_overlay_positions) {
    const auto kept = stored.floating_overlay_positions.find(display);
    if (kept != stored.floating_overlay_positions.end() && kept->second == offset) continue;
    offset = {std::clamp(offset.x, 0.0, width), std::clamp(offset.y, 0.0, height)};
  }
}

Refusal refuse_displays(const models::PublicAppSettings& settings,
                        const models::AppSettingsFields& stored) {
  const auto& positions = settings.floating_overlay_positions;
  if (auto refused = words::refuse_count(positions.size(), stored.floating_overlay_positions.size(),
                                         MAX_DISPLAYS, "display positions")) {
    return refused;
  }
  for (const auto& [display, offset] : positions) {
    if (stored.floating_overlay_positions.contains(display)) continue;
    if (auto refused =
            plain_names::refuse_name("The display name", display, MAX_DISPLAY_NAME_CHARACTERS)) {
      return refused;
    }
  }
  return std::nullopt;
}

Refusal refuse_stat_picks(const std::vector<std::string>& picks,
                          const std::vector<std::string>& held) {
  if (auto refused = words::refuse_count(picks.size(), held.size(), MAX_STAT_PICKS, "stat picks")) {
    return refused;
  }
  const std::set<std::string_view> kept(held.begin(), held.end());
  for (const auto& pick : picks) {
    if (kept.contains(pick) || std::ranges::find(STAT_PICKS, pick) != STAT_PICKS.end()) continue;
    return fmt::format("The stat pick {} is none of {}", plain_names::shown(pick),
                       fmt::join(STAT_PICKS, ", "));
  }
  return std::nullopt;
}

Refusal refuse_texts(const models::PublicAppSettings& settings,
                     const models::AppSettingsFields& stored) {
  if (auto refused = refuse_new_text("The shortcut", settings.shortcut, stored.shortcut,
                                     MAX_SHORTCUT_CHARACTERS)) {
    return refused;
  }
  if (auto refused = refuse_new_text("The spoken language", settings.spoken_language,
                                     stored.spoken_language, MAX_LANGUAGE_CHARACTERS)) {
    return refused;
  }
  return refuse_new_text("The output language", settings.output_language, stored.output_language,
                         MAX_LANGUAGE_CHARACTERS);
}

bool finite(std::optional<double> value) { return !value || std::isfinite(*value); }

}  // namespace

std::expected<models::PublicAppSettings, std::string> bounded(
    models::PublicAppSettings from_page, const models::AppSettingsFields& stored,
    const Reach& reach) {
  for (const auto& refusal : {refuse_texts(from_page, stored), refuse_displays(from_page, stored),
                              refuse_stat_picks(from_page.home_stat_picks, stored.home_stat_picks),
                              words::refuse_new_terms(from_page.vocabulary, stored.vocabulary)}) {
    if (refusal) return std::unexpected(*refusal);
  }
  pull_companion_onto_work_area(from_page, stored, reach);
  pull_pill_offsets_within_reach(from_page, stored, reach);
  return from_page;
}

std::optional<std::string> refuse_device_name(std::string_view device) {
  return plain_names::refuse_name("The device name", device, MAX_DEVICE_NAME_CHARACTERS);
}

bool all_finite(const models::AppSettingsFields& settings) {
  return finite(settings.companion_x) && finite(settings.companion_y) &&
         std::ranges::all_of(settings.floating_overlay_positions, [](const auto& entry) {
           return std::isfinite(entry.second.x) && std::isfinite(entry.second.y);
         });
}

}  // namespace tarnwick::storage::settings_bounds
