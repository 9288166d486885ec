#pragma once

#include <filesystem>
#include <optional>

#include "audio/recorder.h"
#include "dictation/recorder_handle.h"

namespace tarnwick::dictation {

// The dictation controller's recorder over the real AudioRecorder. Not thread-safe, except
// `set_paused`.
class AudioRecorderHandle final : public RecorderHandle {
 public:
  explicit AudioRecorderHandle(audio::recorder::AudioRecorder recorder);

  [[nodiscard]] std::expected<void, std::string> start(
      shell::App& app, std::optional<std::string> input_device) override;
  void set_paused(bool paused) override;
  [[nodiscard]] std::expected<double, std::string> stop() && override;
  void cancel() && override;
  // A stop that fails after segments were handed to the transcription session still counts as
  // recorded: those segments are the user's dictation, and giving up here would cancel the
  // session and delete whatever it has transcribed.
  [[nodiscard]] std::expected<void, std::string>
      finish_in_background(OnRecorded on_recorded, OnFailed on_failed) && override;

 private:
  std::optional<audio::recorder::AudioRecorder> recorder_;
};

// Whether `folder` holds any file under a segment's name (`audio::recorder::list_session_files`):
// finished, unfinished, or one that is only kept there.
bool holds_recorded_audio(const std::filesystem::path& folder);

}  // namespace tarnwick::dictation
