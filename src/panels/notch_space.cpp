#include "panels/notch_space.h"

#include <array>
#include <limits>
#include <mutex>
#include <optional>
#include <string_view>

#include "base/log.h"
#include "shell/app.h"

namespace tarnwick::notch_overlay::notch_space {

namespace {

constexpr std::string_view LOG_TARGET = "tarnwick_lib::notch_overlay::notch_space";
constexpr std::array<std::string_view, 5> FUNCTIONS = {"_CGSDefaultConnection", "CGSSpaceCreate",
                                                       "CGSSpaceSetAbsoluteLevel", "CGSShowSpaces",
                                                       "CGSAddWindowsToSpaces"};
constexpr int32_t SPACE_OPTIONS = 1;

struct Space {
  int32_t connection = 0;
  uint64_t id = 0;
};

// The app's space, made once.
class NotchSpace {
 public:
  std::optional<Space> get(platform::Spaces& spaces) {
    std::call_once(once_, [&] { space_ = create(spaces); });
    return space_;
  }

 private:
  static std::optional<Space> create(platform::Spaces& spaces) {
    if (auto missing = spaces.first_missing(FUNCTIONS)) {
      log::warn(LOG_TARGET, "notch space: CGS symbol '{}' not found", *missing);
      return std::nullopt;
    }
    Space space;
    space.connection = spaces.default_connection();
    space.id = spaces.create_space(space.connection, SPACE_OPTIONS);
    spaces.set_absolute_level(space.connection, space.id, std::numeric_limits<int32_t>::max());
    const uint64_t shown[] = {space.id};
    spaces.show_spaces(space.connection, shown);
    log::info(LOG_TARGET, "notch CGS space created (space={}, level=INT_MAX)", space.id);
    return space;
  }

  std::once_flag once_;
  std::optional<Space> space_;
};

}  // namespace

void add_window(shell::App& app, int64_t window_number) {
  if (window_number <= 0) return;
  if (!app.try_state<NotchSpace>()) app.manage(std::make_shared<NotchSpace>());
  auto& spaces = *app.platform().spaces;
  const auto space = app.state<NotchSpace>().get(spaces);
  if (!space) {
    log::warn(LOG_TARGET, "notch CGS space unavailable; overlay will not fuse with the notch bar");
    return;
  }
  const int64_t windows[] = {window_number};
  const uint64_t ids[] = {space->id};
  spaces.add_windows_to_spaces(space->connection, windows, ids);
  log::info(LOG_TARGET, "notch window {} added to CGS space {} (level=INT_MAX)", window_number,
            space->id);
}

}  // namespace tarnwick::notch_overlay::notch_space
