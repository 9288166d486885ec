#include "panels/notch_placement.h"

#include <algorithm>

#include "base/log.h"
#include "panels/main_thread.h"
#include "panels/notch_overlay.h"
#include "panels/overlay_state.h"
#include "panels/panel_classes.h"
#include "shell/app.h"

namespace tarnwick::notch_overlay {

namespace {

using platform::ScreenInfo;

constexpr double MIN_NOTCH_GAP = 80;
constexpr double MAX_NOTCH_GAP = 320;
constexpr double MIN_EAR_NOTCH_HEIGHT = 32;
constexpr double MIN_MENU_BAR_FOR_WIDE_GAP = 30;
constexpr double NOTCH_PANEL_MAX_WIDTH = 520;
constexpr double NOTCH_PANEL_HEIGHT = 140;
constexpr double PLAIN_PANEL_WIDTH = 200;
constexpr double PLAIN_PANEL_HEIGHT = 56;
constexpr double PLAIN_PANEL_TOP_MARGIN = 12;

double ear_width(const std::optional<platform::EarArea>& ear) { return ear ? ear->width : 0; }
double ear_height(const std::optional<platform::EarArea>& ear) { return ear ? ear->height : 0; }

double notch_score(const ScreenInfo& screen) {
  return screen.inset + ear_width(screen.left_ear) + ear_width(screen.right_ear);
}

std::optional<ScreenInfo> choose_screen(std::span<const ScreenInfo> screens,
                                        const std::optional<ScreenInfo>& main) {
  const ScreenInfo* best = nullptr;
  for (const auto& screen : screens) {
    const double score = notch_score(screen);
    if (score > 0 && (!best || score > notch_score(*best))) best = &screen;
  }
  if (best) return *best;
  return main;
}

}  // namespace

std::optional<NotchReading> read_notch_placement(std::span<const ScreenInfo> screens,
                                                 const std::optional<ScreenInfo>& main) {
  const auto screen = choose_screen(screens, main);
  if (!screen) return std::nullopt;
  const auto& frame = screen->frame;
  const auto& visible = screen->visible;
  const double left = ear_width(screen->left_ear);
  const double right = ear_width(screen->right_ear);
  const double measured_menu_bar = (frame.y + frame.height) - (visible.y + visible.height);
  const double gap = std::max(frame.width - left - right, 0.0);
  const bool gap_in_range = gap >= MIN_NOTCH_GAP && gap <= MAX_NOTCH_GAP;

  NotchReading reading{
      .frame = frame, .inset_top = screen->inset, .measured_menu_bar = measured_menu_bar};
  auto& placement = reading.placement;
  placement.left_ear_width = left;
  placement.right_ear_width = right;
  const auto ear_notch = [&](const char* reason) {
    placement.has_notch = true;
    placement.notch_width = gap;
    placement.notch_height = std::max(
        {ear_height(screen->left_ear), ear_height(screen->right_ear), MIN_EAR_NOTCH_HEIGHT});
    placement.occluded_top = measured_menu_bar + placement.notch_height;
    reading.reason = reason;
  };
  if (screen->inset > 0) {
    placement.has_notch = true;
    placement.notch_width = gap;
    placement.notch_height = screen->inset;
    placement.occluded_top = screen->inset;
    reading.reason = "safeAreaInsets.top > 0";
  } else if (left > 0 && gap_in_range) {
    ear_notch("auxiliaryTop*Area width with notch gap");
  } else if (left > 0 && gap >= MIN_NOTCH_GAP && measured_menu_bar >= MIN_MENU_BAR_FOR_WIDE_GAP) {
    ear_notch("menu bar height with left ear gap");
  } else if (left <= 0 && right > 0 && gap_in_range) {
    ear_notch("auxiliaryTop*Area width with notch gap");
  } else if (screen->inset == 0 && left == 0 && right == 0) {
    reading.reason = "no safeAreaInsets.top and no auxiliary ear areas on selected screen";
  } else if (gap_in_range) {
    reading.reason = "insufficient notch signals (inset=0, ears partial)";
  } else {
    reading.reason = "notch gap width outside expected range";
  }
  placement.menu_bar_height = std::max(placement.occluded_top - placement.notch_height, 0.0);

  if (placement.has_notch && placement.notch_width > 0) {
    placement.panel_width = std::min(frame.width, NOTCH_PANEL_MAX_WIDTH);
    placement.panel_height = NOTCH_PANEL_HEIGHT;
    placement.panel_y_from_top = 0;
  } else {
    placement.panel_width = PLAIN_PANEL_WIDTH;
    placement.panel_height = PLAIN_PANEL_HEIGHT;
    placement.panel_y_from_top = PLAIN_PANEL_TOP_MARGIN;
  }
  placement.panel_x = frame.x + (frame.width - placement.panel_width) / 2;
  placement.screen_width = frame.width;
  placement.screen_y = frame.y;
  placement.screen_height = frame.height;
  placement.scale = screen->scale;
  return reading;
}

std::optional<NotchPlacement> compute_notch_placement(shell::App& app) {
  if (!app.loop().is_current()) return std::nullopt;
  const auto& screens = *app.platform().screens;
  const auto reading = read_notch_placement(screens.screens(), screens.main_screen());
  if (!reading) return std::nullopt;
  const auto& p = reading->placement;
  const auto& f = reading->frame;
  const int level = panels::panel_class_traits(panels::PanelClass::Notch).level;
  log::info(LOG_TARGET,
            "notch placement: ui_mode={} has_notch={} panel_level={} reason=\"{}\" "
            "screen=({:.0f},{:.0f},{:.0f}x{:.0f}) inset_top={:.0f} menu_bar={:.0f} "
            "ears=({:.0f},{:.0f}) notch=({:.0f}x{:.0f}) occluded_top={:.0f} menu_bar_only={:.0f} "
            "panel=(x={:.0f}, y_from_top={:.0f}, w={:.0f}, h={:.0f}) scale={:.1f}",
            p.has_notch ? "behind-notch" : "floating", p.has_notch, level, reading->reason, f.x,
            f.y, f.width, f.height, reading->inset_top, reading->measured_menu_bar,
            p.left_ear_width, p.right_ear_width, p.notch_width, p.notch_height, p.occluded_top,
            p.menu_bar_height, p.panel_x, p.panel_y_from_top, p.panel_width, p.panel_height,
            p.scale);
  return p;
}

NotchPlacementPayload notch_form(const NotchPlacement& placement) {
  return {
      .has_notch = placement.has_notch,
      .behind_notch = placement.has_notch,
      .notch_width = placement.notch_width,
      .notch_height = placement.notch_height,
      .left_ear_width = placement.left_ear_width,
      .right_ear_width = placement.right_ear_width,
      .occluded_top = placement.occluded_top,
      .menu_bar_height = placement.menu_bar_height,
      .panel_width = placement.panel_width,
      .panel_height = placement.panel_height,
      .screen_width = placement.screen_width,
      .x = placement.panel_x,
      .y = placement.panel_y_from_top,
      .scale = placement.scale,
  };
}

nlohmann::ordered_json to_json(const NotchPlacementPayload& payload) {
  return {
      {"hasNotch", payload.has_notch},
      {"behindNotch", payload.behind_notch},
      {"notchWidth", payload.notch_width},
      {"notchHeight", payload.notch_height},
      {"leftEarWidth", payload.left_ear_width},
      {"rightEarWidth", payload.right_ear_width},
      {"occludedTop", payload.occluded_top},
      {"menuBarHeight", payload.menu_bar_height},
      {"panelWidth", payload.panel_width},
      {"panelHeight", payload.panel_height},
      {"screenWidth", payload.screen_width},
      {"x", payload.x},
      {"y", payload.y},
      {"scale", payload.scale},
      {"displayId", payload.display_id},
      {"workLeft", payload.work_left},
      {"workTop", payload.work_top},
      {"workWidth", payload.work_width},
      {"workHeight", payload.work_height},
  };
}

std::expected<std::optional<NotchPlacementPayload>, std::string> query_notch_placement(
    shell::App& app) {
  auto& state = overlay_state_of(app);
  if (auto stored = state.last_placement()) return stored;
  return panels::wait_on_main(app, "receiving on a closed channel",
                              [&app, &state]() -> std::optional<NotchPlacementPayload> {
                                const auto placement = compute_notch_placement(app);
                                if (!placement) return std::nullopt;
                                auto payload = notch_form(*placement);
                                state.store_placement(payload);
                                return payload;
                              });
}

}  // namespace tarnwick::notch_overlay
