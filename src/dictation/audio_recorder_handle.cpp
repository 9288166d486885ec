#include "dictation/audio_recorder_handle.h"

#include <memory>
#include <system_error>
#include <utility>

#include "audio/recorder/stop_thread.h"
#include "base/log.h"
#include "dictation/log_targets.h"
#include "storage/recordings.h"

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
    if (holds_finished_segment(folder) ||
        !storage::recordings::untranscribed_segment_files(folder).empty()) {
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

bool holds_finished_segment(const std::filesystem::path& folder) {
  std::error_code error;
  for (std::filesystem::directory_iterator entry(folder, error), end; !error && entry != end;
       entry.increment(error)) {
    const auto name = entry->path().filename().string();
    std::error_code status_error;  // a file that cannot be examined is no finished segment
    if (name.starts_with("segment-") && entry->path().extension() == ".wav" &&
        entry->is_regular_file(status_error)) {
      return true;
    }
  }
  return false;
}

}  // namespace tarnwick::dictation
