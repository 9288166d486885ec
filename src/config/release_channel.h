#pragma once

#include <string_view>

namespace tarnwick::config {

// The update channel this build follows and reports to the account service.
inline constexpr const char* RELEASE_CHANNEL = "stable";

// The facts a build is made with; none changes at run time. A developer or beta build is made by
// changing these constants.
enum class ReleaseChannel { Dev, Beta, Stable };

struct ReleaseInfo {
  ReleaseChannel channel;
  // The build includes the developer tools (dev sign-in, token paste, onboarding replay).
  bool has_dev_tools;
  // Opens the setup wizard at every launch.
  bool force_onboarding_every_launch;
  // The main window runs its update checks.
  bool auto_update_enabled;
};

inline constexpr ReleaseInfo RELEASE_INFO{
    .channel = ReleaseChannel::Stable,
    .has_dev_tools = false,
    .force_onboarding_every_launch = false,
    .auto_update_enabled = true,
};

// Made for the developer channel: the developer-update check runs its full steps only then.
inline constexpr bool IS_DEV_BUILD = false;

// The wire text: "dev", "beta" or "stable".
constexpr std::string_view channel_name(ReleaseChannel channel) {
  switch (channel) {
    case ReleaseChannel::Dev:
      return "dev";
    case ReleaseChannel::Beta:
      return "beta";
    case ReleaseChannel::Stable:
      return "stable";
  }
  return "stable";
}

static_assert(channel_name(RELEASE_INFO.channel) == std::string_view(RELEASE_CHANNEL),
              "the reported channel and the build's channel must agree");

}  // namespace tarnwick::config
