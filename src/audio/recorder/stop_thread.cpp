/*
 * Stops a recorder on a detached thread of its own and reports through exactly one of two
 * callbacks: `on_recorded` on success, or `on_failed` with a user message when `stop` throws or
 * returns an error.
 */
#include "audio/recorder/stop_thread.h"

#include <exception>
#include <thread>

#include "base/log.h"

namespace tarnwick::audio::recorder {

namespace {

// The stop belongs to the dictation shortcut's flow, and logs under its name.
constexpr std::string_view STOP_LOG_TARGET = "tarnwick_lib::commands::dictation::shortcut";

}  // namespace

void spawn_stop_thread(AudioRecorder recorder, std::move_only_function<void()> on_recorded,
                       std::move_only_function<void(std::string user_message)> on_failed) {
  std::thread([recorder = std::move(recorder), on_recorded = std::move(on_recorded),
               on_failed = std::move(on_failed)]() mutable {
    std::expected<RecordingResult, std::string> stopped;
    // Catches anything `stop` throws, because an exception escaping the thread function would
    // terminate the process.
    try {
      stopped = std::move(recorder).stop();
    } catch (...) {
      log::error(STOP_LOG_TARGET, "recording stop panicked");
      on_failed(STOP_PANICKED_MESSAGE);
      return;
    }
    if (!stopped) {
      log::warn(STOP_LOG_TARGET, "recording stop failed: {}", stopped.error());
      on_failed(STOP_FAILED_MESSAGE);
      return;
    }
    // Reached only when `stop` returned a result, so each path calls exactly one callback.
    on_recorded();
  }).detach();
}

}  // namespace tarnwick::audio::recorder
