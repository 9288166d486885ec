#pragma once

#include <string_view>

namespace tarnwick::config {

// The application's own URL scheme: links "tarnwick:..." are handed to the running program.
inline constexpr std::string_view URL_SCHEME = "tarnwick";

}  // namespace tarnwick::config
