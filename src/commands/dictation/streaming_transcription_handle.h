#pragma once

#include <optional>

#include "commands/dictation/transcription_handle.h"
#include "services/streaming_transcript.h"

namespace tarnwick::commands::dictation {

// The dictation controller's transcription session over the streaming transcription session.
// Destroying it cancels the session. Not thread-safe.
class StreamingTranscriptionHandle final : public TranscriptionHandle {
 public:
  explicit StreamingTranscriptionHandle(
      services::streaming_transcript::StreamingTranscriptHandle handle);

  void cancel() && override;
  [[nodiscard]] std::expected<void, std::string> deliver_result(
      shell::App& app, DictationSettings settings,
      std::optional<text::focus::DictationSink> sink) && override;

 private:
  std::optional<services::streaming_transcript::StreamingTranscriptHandle> handle_;
};

// The whole settings record with the dictation's own snapshot of the fields it read.
storage::models::StoredAppSettings full_settings(shell::App& app,
                                                 const DictationSettings& dictation);

}  // namespace tarnwick::commands::dictation
