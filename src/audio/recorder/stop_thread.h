#pragma once

#include <functional>
#include <string>

#include "audio/recorder.h"

namespace tarnwick::audio::recorder {

// The user-facing texts of a stop that did not give a recording.
inline constexpr const char* STOP_FAILED_MESSAGE = "Couldn't finish that recording. Try again.";
inline constexpr const char* STOP_PANICKED_MESSAGE =
    "Something went wrong finishing that recording.";

// Ends a recording on a short-lived thread of its own, so that joining the capture thread never
// blocks the caller (the main thread at stop). `on_recorded` runs when the recording ended well
// (the pipeline after stop takes over); otherwise the failure is logged and `on_failed` gets the
// text to show the user. Both run on the stop thread and own whatever they capture: dropping them
// unrun releases it.
void spawn_stop_thread(AudioRecorder recorder, std::move_only_function<void()> on_recorded,
                       std::move_only_function<void(std::string user_message)> on_failed);

}  // namespace tarnwick::audio::recorder
