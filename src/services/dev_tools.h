#pragma once

#include <expected>
#include <string>
#include <string_view>

// The pages' developer features (dev sign-in, token paste, onboarding replay). Whether a build
// offers them is fixed when it is made; this build does not, so nothing here changes at run time.
namespace tarnwick::services::dev_tools {

inline constexpr std::string_view NOT_AVAILABLE = "Dev tools are not available in this build.";

struct DevToolsState {
  bool available = false;
  bool visible = false;
  friend bool operator==(const DevToolsState&, const DevToolsState&) = default;
};

DevToolsState state();

// Shows or hides the developer tools; in a build without them, fails with NOT_AVAILABLE.
std::expected<DevToolsState, std::string> set_visible(bool visible);

}  // namespace tarnwick::services::dev_tools
