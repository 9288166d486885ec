#include "dictation/streaming_transcription_handle.h"

#include <utility>

#include "dictation/pipeline.h"
#include "storage/settings.h"

namespace tarnwick::dictation {

StreamingTranscriptionHandle::StreamingTranscriptionHandle(
    services::streaming_transcript::StreamingTranscriptHandle handle)
    : session_id_(handle.session_id()),
      transcript_id_(handle.transcript_id()),
      data_root_(handle.data_root()),
      handle_(std::move(handle)) {}

const std::string& StreamingTranscriptionHandle::session_id() const { return session_id_; }

int64_t StreamingTranscriptionHandle::transcript_id() const { return transcript_id_; }

const std::filesystem::path& StreamingTranscriptionHandle::data_root() const { return data_root_; }

void StreamingTranscriptionHandle::stop_and_save() && {
  if (!handle_) return;
  std::move(*handle_).stop_and_save();
  handle_.reset();
}

void StreamingTranscriptionHandle::cancel() && {
  if (!handle_) return;
  std::move(*handle_).cancel();
  handle_.reset();
}

std::expected<void, std::string> StreamingTranscriptionHandle::deliver_result(
    shell::App& app, DictationSettings settings,
    std::optional<text::focus::DictationSink> sink) && {
  if (!handle_) return std::unexpected(std::string("Transcription stopped unexpectedly"));
  auto handle = std::move(*handle_);
  handle_.reset();
  return pipeline::process_streaming_transcript(app, full_settings(app, settings), std::move(sink),
                                                std::move(handle));
}

storage::models::StoredAppSettings full_settings(shell::App& app,
                                                 const DictationSettings& dictation) {
  auto settings = storage::settings::load_settings(app);
  settings.dictation_mode = dictation.dictation_mode;
  settings.show_dictation_bar = dictation.show_dictation_bar;
  settings.input_device = dictation.input_device;
  return settings;
}

}  // namespace tarnwick::dictation
