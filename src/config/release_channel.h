#pragma once

#include <string_view>

namespace tarnwick::config {

// A developer build is made by one build switch, the CMake option TARNWICK_DEV_BUILD (which
// defines the macro of the same name); everything below follows from it, so the channel the pages
// and the account service hear, the developer-update check and the update overrides cannot
// disagree.
#ifdef TARNWICK_DEV_BUILD
inline constexpr bool IS_DEV_BUILD = true;
#else
inline constexpr bool IS_DEV_BUILD = false;
#endif

// The update channel this build follows and reports to the account service.
inline constexpr const char* RELEASE_CHANNEL = IS_DEV_BUILD ? "dev" : "stable";

// The facts a build is made with; none changes at run time.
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

// A developer build follows the developer channel; it has no developer tools of its own yet.
inline constexpr ReleaseInfo RELEASE_INFO{
    .channel = IS_DEV_BUILD ? ReleaseChannel::Dev : ReleaseChannel::Stable,
    .has_dev_tools = false,
    .force_onboarding_every_launch = false,
    .auto_update_enabled = true,
};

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
static_assert((RELEASE_INFO.channel == ReleaseChannel::Dev) == IS_DEV_BUILD,
              "a developer build and the developer channel go together");

}  // namespace tarnwick::config
