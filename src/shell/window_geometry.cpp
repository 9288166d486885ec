#include "shell/window_geometry.h"

#include <array>

#include "base/file_write.h"
#include "base/json_args.h"
#include "base/json_input.h"
#include "base/log.h"
#include "shell/app.h"
#include "shell/backend.h"
#include "shell/window_pixels.h"
#include "shell/window_reach.h"

namespace tarnwick::shell {

namespace {

constexpr std::string_view LOG_TARGET = "tarnwick_lib::shell::window_geometry";

constexpr std::array<std::string_view, 4> PLACED_AFRESH = {"bubble", "notch", "onboarding",
                                                           "whats-new"};

struct Field {
  const char* key;
  double WindowState::*member;
  bool size;  // a size must be positive to be used
};
constexpr std::array<Field, 4> FIELDS = {
    Field{"x", &WindowState::x, false}, Field{"y", &WindowState::y, false},
    Field{"width", &WindowState::width, true}, Field{"height", &WindowState::height, true}};

}  // namespace

bool keeps_geometry(std::string_view label) {
  for (const auto afresh : PLACED_AFRESH) {
    if (label == afresh) return false;
  }
  return true;
}

void restore_window_geometry(WindowRegistry& windows, std::span<const platform::ScreenInfo> screens,
                             const std::filesystem::path& file) {
  auto text = file_write::read_file(file);
  if (!text) return;  // nothing saved yet
  auto saved = json_input::parse(*text);
  if (!saved || !saved->is_object()) {
    log::warn(LOG_TARGET, "ignored unreadable window geometry in {}", file.string());
    return;
  }
  for (const auto& label : windows.labels()) {
    const auto entry = saved->find(label);
    if (!keeps_geometry(label) || entry == saved->end() || !entry->is_object()) continue;
    windows.update(label, [&](WindowState& state) {
      for (const auto& field : FIELDS) {
        const auto value = entry->find(field.key);
        if (value == entry->end()) continue;
        const auto number = json_args::decode_json_argument(*value, std::type_identity<double>{});
        if (number && (!field.size || *number > 0)) state.*field.member = *number;
      }
      // The file may come from other displays than today's, or have been edited by hand.
      size_within_displays(screens, state, {state.width, state.height});
      place_within_reach(screens, state, physical_position(screens, state));
    });
  }
}

void take_shown_geometry(App& app) {
  for (const auto& label : app.windows().labels()) {
    if (!keeps_geometry(label)) continue;
    const auto outer = app.backend().outer_frame(app, label);
    const auto inner = app.backend().inner_frame(app, label);
    if (!outer || !inner) continue;
    const auto known = app.windows().get(label);
    // Kept by the outer corner and the inside's size, as every report of a move keeps it.
    if (!known || (known->x == outer->x && known->y == outer->y && known->width == inner->width &&
                   known->height == inner->height)) {
      continue;
    }
    app.windows().update(label, [&](WindowState& state) {
      state.x = outer->x;
      state.y = outer->y;
      state.width = inner->width;
      state.height = inner->height;
    });
  }
}

std::expected<void, std::string> save_window_geometry(const WindowRegistry& windows,
                                                      const std::filesystem::path& file) {
  nlohmann::ordered_json saved = nlohmann::ordered_json::object();
  for (const auto& label : windows.labels()) {
    const auto state = windows.get(label);
    if (!state || !keeps_geometry(label)) continue;
    auto& entry = saved[label];
    for (const auto& field : FIELDS) entry[field.key] = (*state).*field.member;
  }
  return file_write::replace_file(file, saved.dump(2));
}

}  // namespace tarnwick::shell
