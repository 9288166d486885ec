#include "services/dev_tools.h"

#include "config/release_channel.h"

namespace tarnwick::services::dev_tools {

// Whatever its version, no build has developer tools yet.
static_assert(!config::release_info_of({}).has_dev_tools,
              "a build with developer tools needs their visibility state here");

DevToolsState state() { return DevToolsState{.available = false, .visible = false}; }

std::expected<DevToolsState, std::string> set_visible(bool) {
  return std::unexpected(std::string(NOT_AVAILABLE));
}

}  // namespace tarnwick::services::dev_tools
