#pragma once

#include <expected>
#include <string>

namespace tarnwick::shell {
class App;
}
namespace tarnwick::dictation {
struct AppState;
}

namespace tarnwick::dictation::stop {

// What the user sees when the recording could not be finished.
inline constexpr const char* STOP_FAILED = "Couldn't finish that recording. Try again.";
inline constexpr const char* TRANSCRIPTION_STOPPED =
    "The transcription session stopped unexpectedly.";

// Ends a recording (Listening or Paused) and hands it to the pipeline after stop: the phase goes
// to Transcribing at once, the capture ends on a thread of its own and the pipeline runs on a
// runtime task. Any other phase is left alone. Fails only when the session lock is unusable.
// Never waits for the capture to end, so the main thread may call it.
std::expected<void, std::string> stop_dictation(shell::App& app,
                                                tarnwick::dictation::AppState& state);

// Listening to Paused and back; any other phase is left alone. Fails only when the session lock
// is unusable. Any thread.
std::expected<void, std::string> toggle_pause_dictation(shell::App& app,
                                                        tarnwick::dictation::AppState& state);

}  // namespace tarnwick::dictation::stop
