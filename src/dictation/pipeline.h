#pragma once

#include <chrono>
#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>

#include "base/error.h"
#include "services/streaming_transcript.h"
#include "storage/settings_model.h"
#include "text/focus.h"

namespace tarnwick::shell {
class App;
}

namespace tarnwick::dictation::pipeline {

inline constexpr std::string_view LOG_TARGET = "tarnwick_lib::commands::dictation::pipeline";
// How long the Error phase shows before the session returns to Idle.
inline constexpr std::chrono::seconds ERROR_RESET_DELAY{2};
// What the Error phase shows for a session that ended without a complete transcript.
inline constexpr std::string_view NO_SPEECH =
    "No speech was detected. Your recording is saved and can be transcribed anyway from "
    "Transcripts.";
inline constexpr std::string_view WAITING_FOR_CONNECTION =
    "Waiting for a connection. Your recording and completed transcript text are safe.";
// What stop-and-save shows when the history could not take the stopped recording: it is kept in
// its folder all the same.
inline constexpr std::string_view STOPPED_NOT_SAVED_IN_USE =
    "Your recording was stopped and its audio is kept, but your transcript history stayed in use "
    "by another program, so it could not be noted there.";
// Followed by the history's error.
inline constexpr std::string_view STOPPED_NOT_SAVED =
    "Your recording was stopped and its audio is kept, but it could not be noted in your "
    "transcript history: ";
// The companion bar's notice after the automatic stop.
inline constexpr std::string_view INACTIVITY_NOTICE =
    "Recording stopped after 10 minutes without speech. Your audio is saved.";

// Shows a failed dictation: the session goes to Error with `message` and returns to Idle after
// ERROR_RESET_DELAY (on the app's clock) unless a newer dictation has started by then. The failure
// of the dictation `generation` only logs once a newer dictation owns the session: a late error of
// an old pipeline must not end the one the user is speaking into. Returns at once. Any thread.
void handle_error(shell::App& app, std::string message, uint64_t generation);

// Ends whatever the session is doing (the recorder is dropped, the transcription session
// cancelled) and broadcasts Idle. Any thread.
void force_stop_dictation(shell::App& app);

// Tells the user of a running dictation why it takes longer: its phase is broadcast again with
// `message`. Nothing while no dictation runs. Any thread.
void show_wait_message(shell::App& app, std::string_view message);

// The session's generation; 0 when the session lock is unusable.
uint64_t current_generation(shell::App& app);

// Carries a stopped dictation from its session's one result to the pasted text, the review panel
// and Idle. Gives the text the caller must show through `handle_error` when the dictation did not
// end in a delivered transcript. Blocks; runs on a runtime task.
[[nodiscard]] std::expected<void, std::string> process_streaming_transcript(
    shell::App& app, storage::models::StoredAppSettings settings,
    std::optional<text::focus::DictationSink> sink,
    services::streaming_transcript::StreamingTranscriptHandle handle);

// Stop-and-save: ends a recording (Listening or Paused; any other phase is left alone) and keeps
// it as a stopped transcript without a paste: broadcasts Idle at once, then "transcript:updated"
// once saved.
// `inactive` marks the automatic stop after a long silence, which also shows the companion bar's
// notice. The save waits for a history in use; when the history cannot take it after all, the
// failure is shown through the Error phase and returned. Fails also when the session lock is
// unusable. Blocks until the capture has ended and the save is done: never on the main thread.
[[nodiscard]] error::AppResult<void> save_stopped_dictation(shell::App& app, bool inactive);
// The automatic stop after ten minutes of silence.
[[nodiscard]] error::AppResult<void> auto_stop_for_silence(shell::App& app);

}  // namespace tarnwick::dictation::pipeline
