#pragma once

#include <expected>
#include <nlohmann/json.hpp>
#include <optional>
#include <span>
#include <string>

#include "platform/screens.h"

namespace tarnwick::shell {
class App;
}

namespace tarnwick::notch_overlay {

// Where the overlay panel goes on the chosen display, in logical points of the global screen
// coordinates; distances "from top" are measured downward from the display's top edge.
struct NotchPlacement {
  double panel_x = 0;
  double panel_y_from_top = 0;
  double panel_width = 0;
  double panel_height = 0;
  double screen_width = 0;
  double screen_y = 0;
  double screen_height = 0;
  double notch_width = 0;
  double notch_height = 0;
  double left_ear_width = 0;
  double right_ear_width = 0;
  // The band at the top that the notch and the menu bar hide.
  double occluded_top = 0;
  // The part of the occluded top below the notch.
  double menu_bar_height = 0;
  double scale = 1;
  bool has_notch = false;
};

// A placement with what led to it, for the log.
struct NotchReading {
  NotchPlacement placement = {};
  std::string reason = {};
  platform::ScreenRect frame;
  double inset_top = 0;
  double measured_menu_bar = 0;
};

// The display with the strongest notch signals (ties keep the earlier one), else the main display,
// measured; none without any display.
std::optional<NotchReading> read_notch_placement(std::span<const platform::ScreenInfo> screens,
                                                 const std::optional<platform::ScreenInfo>& main);

// The placement for the app's displays, logged. Main thread only: elsewhere it gives none at once.
std::optional<NotchPlacement> compute_notch_placement(shell::App& app);

// The overlay placement record the pages shape themselves from. The notch form is in logical
// points; the floating form in physical pixels with the display's identifier and work area.
struct NotchPlacementPayload {
  bool has_notch = false;
  bool behind_notch = false;
  double notch_width = 0;
  double notch_height = 0;
  double left_ear_width = 0;
  double right_ear_width = 0;
  double occluded_top = 0;
  double menu_bar_height = 0;
  double panel_width = 0;
  double panel_height = 0;
  double screen_width = 0;
  double x = 0;
  double y = 0;
  double scale = 1;
  std::string display_id = {};
  double work_left = 0;
  double work_top = 0;
  double work_width = 0;
  double work_height = 0;

  bool operator==(const NotchPlacementPayload&) const = default;
};

NotchPlacementPayload notch_form(const NotchPlacement& placement);
nlohmann::ordered_json to_json(const NotchPlacementPayload& payload);

// `get_notch_placement`: the stored record, else a fresh notch-form record computed on the main
// thread and stored (no event, no window moves); null without any display.
std::expected<std::optional<NotchPlacementPayload>, std::string> query_notch_placement(
    shell::App& app);

}  // namespace tarnwick::notch_overlay
