#pragma once

#include <cstdint>
#include <expected>
#include <filesystem>
#include <optional>
#include <string>

#include "dictation/dictation_settings.h"
#include "text/focus.h"

namespace tarnwick::shell {
class App;
}

namespace tarnwick::dictation {

// The running transcription session of one dictation, which stores and uploads the recorder's
// segments while the user speaks. The streaming transcription module supplies the implementation
// (over its StreamingTranscriptHandle); tests supply fakes.
//
// Owned by the dictation session while recording, then by the stop task. Not thread-safe.
// Destroying a handle cancels the session, as `cancel` does.
class TranscriptionHandle {
 public:
  virtual ~TranscriptionHandle() = default;

  // The recording session's id, which names its folder, and the history row it transcribes into.
  virtual const std::string& session_id() const = 0;
  virtual int64_t transcript_id() const = 0;
  // The account data root the session began under: its row is in the history open there.
  virtual const std::filesystem::path& data_root() const = 0;

  // Asks the session to transcribe and store the parts it was handed, keeping the transcript as a
  // stopped recording without a final clean-up; returns at once.
  virtual void stop_and_save() && = 0;

  // Cancels the session (its uploads stop and its record goes) and returns at once.
  virtual void cancel() && = 0;

  // After the recording has ended: waits for the session's one result and carries it through the
  // pipeline after stop (clean-up, paste into `sink`, review), with `settings` read at the stop.
  // Gives the text to show through the Error phase when the dictation did not end in a delivered
  // transcript. Blocks; runs on a runtime task.
  [[nodiscard]] virtual std::expected<void, std::string> deliver_result(
      shell::App& app, DictationSettings settings,
      std::optional<text::focus::DictationSink> sink) && = 0;
};

}  // namespace tarnwick::dictation
