#pragma once

#include <string_view>

namespace tarnwick::audio::recorder {

// The log target of the recorder, its capture thread and its audio callbacks.
inline constexpr std::string_view LOG_TARGET = "tarnwick_lib::audio::recorder";

}  // namespace tarnwick::audio::recorder
