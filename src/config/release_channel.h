#pragma once

#include <string_view>

#include "config/version.h"

namespace tarnwick::config {

// A developer build is made by one build switch, the CMake option TARNWICK_DEV_BUILD (which
// defines the macro of the same name); everything below follows from it and from the build's
// version, so the channel the pages and the account service hear, the developer-update check and
// the update overrides cannot disagree.
#ifdef TARNWICK_DEV_BUILD
inline constexpr bool IS_DEV_BUILD = true;
#else
inline constexpr bool IS_DEV_BUILD = false;
#endif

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

// The channel a build of `version` follows, as a developer build (`dev_build`) or not: a
// developer build follows the developer channel whatever its version; otherwise a version whose
// pre-release part begins with "beta" ("0.6.0-beta.1") is a beta build, and any other a stable one.
// (The build's configure refuses a developer version, "-dev...", outside a developer build.) An
// update's package holds a build of another version, so its channel is asked of this, not of
// channel_of.
constexpr ReleaseChannel channel_of_build(std::string_view version, bool dev_build) {
  if (dev_build) return ReleaseChannel::Dev;
  const auto core_and_pre = version.substr(0, version.find('+'));
  const auto dash = core_and_pre.find('-');
  if (dash != std::string_view::npos && core_and_pre.substr(dash + 1).starts_with("beta")) {
    return ReleaseChannel::Beta;
  }
  return ReleaseChannel::Stable;
}

// The channel of this build were its version `version`.
constexpr ReleaseChannel channel_of(std::string_view version) {
  return channel_of_build(version, IS_DEV_BUILD);
}

// The facts of this build were its version `version`. No build has developer tools of its own
// yet.
constexpr ReleaseInfo release_info_of(std::string_view version) {
  return ReleaseInfo{
      .channel = channel_of(version),
      .has_dev_tools = false,
      .force_onboarding_every_launch = false,
      .auto_update_enabled = true,
  };
}

// This build's facts, and the channel it follows and reports to the account service.
inline ReleaseInfo release_info() { return release_info_of(version()); }
inline std::string_view release_channel() { return channel_name(release_info().channel); }

}  // namespace tarnwick::config
