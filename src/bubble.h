#pragma once

#include <expected>
#include <string>
#include <string_view>

namespace tarnwick::shell {
class App;
}

namespace tarnwick::bubble {

inline constexpr std::string_view BUBBLE_WINDOW = "bubble";

// Shows the companion dictation bar on the main thread and waits, without a time limit, for the
// answer: nothing, or the reason it could not be shown.
// REQUIRES: not on the main thread, which would wait for itself.
std::expected<void, std::string> show_companion(shell::App& app);

}  // namespace tarnwick::bubble
