#pragma once

#include <optional>

#include "dictation/transcription_handle.h"
#include "services/streaming_transcript.h"

namespace tarnwick::dictation {

// The dictation controller's transcription session over the streaming transcription session.
// Destroying it cancels the session. Not thread-safe.
class StreamingTranscriptionHandle final : public TranscriptionHandle {
 public:
  explicit StreamingTranscriptionHandle(
      services::streaming_transcript::StreamingTranscriptHandle handle);

  const std::string& session_id() const override;
  int64_t transcript_id() const override;
  const std::filesystem::path& data_root() const override;
  void stop_and_save() && override;
  void cancel() && override;
  [[nodiscard]] std::expected<void, std::string> deliver_result(
      shell::App& app, DictationSettings settings,
      std::optional<text::focus::DictationSink> sink) &&
      override;

 private:
  // Kept after the handle has gone, for whoever still asks.
  std::string session_id_;
  int64_t transcript_id_ = 0;
  std::filesystem::path data_root_;
  std::optional<services::streaming_transcript::StreamingTranscriptHandle> handle_;
};

// The whole settings record with the dictation's own snapshot of the fields it read.
storage::models::StoredAppSettings full_settings(shell::App& app,
                                                 const DictationSettings& dictation);

}  // namespace tarnwick::dictation
