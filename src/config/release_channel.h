#pragma once

namespace tarnwick::config {

// The update channel this build follows unless the user opts into beta.
inline constexpr const char* RELEASE_CHANNEL = "stable";

}  // namespace tarnwick::config
