#include "dictation/audio_recorder_handle.h"

#include <memory>
#include <system_error>
#include <utility>

#include "audio/recorder/session_files.h"
#include "audio/recorder/stop_thread.h"
#include "base/log.h"
#include "dictation/log_targets.h"

namespace tarnwick::dictation {

namespace {

// The two callbacks of one stop, reachable from whichever outcome the stop thread reports.
struct StopCallbacks {
  RecorderHandle::OnRecorded on_recorded;
  RecorderHandle::OnFailed on_failed;
};

}  // namespace

AudioRecorderHandle::AudioRecorderHandle(audio::recorder::AudioRecorder recorder)
    : recorder_(std::move(recorder)) {}

std::expected<void, std::string> AudioRecorderHandle::start(
    shell::App& app, std::optional<std::string> input_device) {
  return recorder_->start(app, std::move(input_device));
}

void AudioRecorderHandle::set_paused(bool paused) { recorder_->set_paused(paused); }

std::expected<double, std::string> AudioRecorderHandle::stop() && {
  auto recorder = std::move(*recorder_);
  recorder_.reset();
  auto recorded = std::move(recorder).stop();
  if (!recorded) return std::unexpected(std::move(recorded.error()));
  return recorded->duration_secs;
}

void AudioRecorderHandle::cancel() && {
  if (!recorder_) return;
  std::move(*recorder_).cancel();
  recorder_.reset();
}

std::expected<void, std::string> AudioRecorderHandle::finish_in_background(OnRecorded on_recorded,
                                                                           OnFailed on_failed) && {
  auto callbacks =
      std::make_shared<StopCallbacks>(StopCallbacks{std::move(on_recorded), std::move(on_failed)});
  auto recorded = [callbacks] { callbacks->on_recorded(); };
  auto failed = [callbacks, folder = recorder_->folder()](std::string user_message) {
    // Giving up would cancel the session and delete the folder with the audio in it; a segment
    // that could not be finished is repaired when the transcript is resumed.
    if (holds_recorded_audio(folder)) {
      log::warn(SHORTCUT_LOG_TARGET,
                "the recording ended badly after segments were written; transcribing those");
      callbacks->on_recorded();
      return;
    }
    callbacks->on_failed(std::move(user_message));
  };
  audio::recorder::AudioRecorder recorder = std::move(*recorder_);
  recorder_.reset();
  try {
    audio::recorder::spawn_stop_thread(std::move(recorder), std::move(recorded), std::move(failed));
  } catch (const std::system_error& refused) {
    return std::unexpected(std::string(refused.what()));
  }
  return {};
}

bool holds_recorded_audio(const std::filesystem::path& folder) {
  // A folder that cannot be listed may still hold the recording: it is not given up.
  const auto files = audio::recorder::list_session_files(folder);
  return !files || !files->empty();
}

}  // namespace tarnwick::dictation
