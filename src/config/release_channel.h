#pragma once

namespace tarnwick::config {

// The update channel this build follows and reports to the account service.
inline constexpr const char* RELEASE_CHANNEL = "stable";

}  // namespace tarnwick::config
