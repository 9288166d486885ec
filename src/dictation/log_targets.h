#pragma once

#include <string_view>

namespace tarnwick::dictation {

// The start, the shortcut, the stop and the pause all log under the shortcut's target: they are
// one flow from the user's point of view.
inline constexpr std::string_view SHORTCUT_LOG_TARGET =
    "tarnwick_lib::commands::dictation::shortcut";

}  // namespace tarnwick::dictation
