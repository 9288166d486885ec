#pragma once

#include <cstdint>
#include <expected>
#include <memory>
#include <optional>
#include <string>

#include "dictation/dictation_settings.h"
#include "dictation/transcription_handle.h"
#include "text/focus.h"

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

// The text shown when the history stayed in use for the whole wait: nothing in this run tries
// again, and the next start-up takes the recording up from its folder or its row.
inline constexpr const char* HISTORY_WAIT_GAVE_UP =
    "Your transcript history stayed in use by another program, so TarnWick stopped waiting for "
    "it. Your recording is kept and will be transcribed the next time TarnWick starts.";

// Ends a recording (Listening or Paused) and hands it to the pipeline after stop: the phase goes
// to Transcribing at once, the capture ends on a thread of its own and the pipeline runs on a
// runtime task. A stop during the start (Starting) is heard too: the capture it began ends at once
// (before the microphone opened: the start then gives up), and the dictation goes on as a stopped
// one once the start has made its row (StoppedStart). Any other phase is left alone. Fails only
// when the session lock is unusable. Never waits for the capture to end, so the main thread may
// call it.
std::expected<void, std::string> stop_dictation(shell::App& app,
                                                tarnwick::dictation::AppState& state);

// Runs the pipeline after stop for a finished recording on a runtime task, showing its failure
// through the Error phase of the dictation `generation`. Returns at once. Any thread.
void deliver_stopped_recording(shell::App& app, DictationSettings settings, uint64_t generation,
                               std::unique_ptr<TranscriptionHandle> streaming,
                               std::optional<text::focus::DictationSink> sink);

// Listening to Paused and back; any other phase is left alone. Fails only when the session lock
// is unusable. Any thread.
std::expected<void, std::string> toggle_pause_dictation(shell::App& app,
                                                        tarnwick::dictation::AppState& state);

}  // namespace tarnwick::dictation::stop
