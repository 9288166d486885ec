#pragma once

#include <cstdint>
#include <expected>
#include <string>
#include <string_view>

#include "dictation/dictation_settings.h"

namespace tarnwick::shell {
class App;
}

namespace tarnwick::dictation::start {

inline constexpr const char* MICROPHONE_REFUSED =
    "Microphone access is required. Allow TarnWick in System Settings, then try again.";
inline constexpr const char* MICROPHONE_UNREACHABLE = "Couldn't reach the microphone. Try again.";

// Runs start_dictation_internal on a runtime task; a failure is logged as "{label} start failed".
// Returns at once.
void spawn_dictation_start(shell::App& app, std::string_view label);

// The readiness gate, then start_dictation_core. Blocks for the focus capture (250 ms at most)
// and the microphone opening (3 s at most); runs on a runtime task, never the main thread.
std::expected<void, std::string> start_dictation_internal(shell::App& app);

// Takes a dictation from Idle, Pasted or Error to Listening: captures the paste target, checks
// the microphone, starts the recorder and the transcription session, and only then broadcasts
// Listening. A failure shown through the Error phase still succeeds; a failure the pages never
// saw gives its text. Same threads as start_dictation_internal.
std::expected<void, std::string> start_dictation_core(shell::App& app, DictationSettings settings);

// Undoes the Start of the dictation numbered `generation` (StartAborted, nothing broadcast).
// False when a newer dictation has started since: the session is then no longer this start's.
bool abort_dictation_start(shell::App& app, uint64_t generation);

}  // namespace tarnwick::dictation::start
