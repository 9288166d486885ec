#pragma once

#include <chrono>
#include <cstdint>
#include <string>
#include <string_view>

namespace tarnwick::shell {
class App;
}

namespace tarnwick::commands::dictation::pipeline {

inline constexpr std::string_view LOG_TARGET = "tarnwick_lib::commands::dictation::pipeline";
// How long the Error phase shows before the session returns to Idle.
inline constexpr std::chrono::seconds ERROR_RESET_DELAY{2};

// Shows a failed dictation: the session goes to Error with `message` and returns to Idle after
// ERROR_RESET_DELAY (on the app's clock) unless a newer dictation has started by then. Returns at
// once. Any thread.
void handle_error(shell::App& app, std::string message);

// Ends whatever the session is doing (the recorder is dropped, the transcription session
// cancelled) and broadcasts Idle. Any thread.
void force_stop_dictation(shell::App& app);

// The session's generation; 0 when the session lock is unusable.
uint64_t current_generation(shell::App& app);

}  // namespace tarnwick::commands::dictation::pipeline
