/*
 * Builds one dictation's capture by splitting a segment channel. The sender goes into the recorder
 * writing into the folder; the receiver waits inside the starter until a transcription session is
 * started on it. The starter also passes the session a callback that calls
 * pipeline::auto_stop_for_silence and only logs its failure.
 */
#include "dictation/capture.h"

#include <memory>
#include <optional>
#include <utility>

#include "audio/recorder.h"
#include "base/log.h"
#include "dictation/audio_recorder_handle.h"
#include "dictation/pipeline.h"
#include "dictation/streaming_transcription_handle.h"
#include "services/streaming_transcript.h"

namespace tarnwick::dictation::capture {

backends::DictationCapture prepare_capture(shell::App& app, std::filesystem::path folder) {
  auto channel = audio::recorder::make_segment_channel();
  auto recorder = std::make_unique<AudioRecorderHandle>(
      audio::recorder::AudioRecorder(std::move(folder), std::move(channel.sender)));
  backends::StartTranscription start_transcription =
      [&app, segments = std::make_optional(std::move(channel.receiver))](
          DictationSettings settings, std::string session_id) mutable
      -> std::expected<std::unique_ptr<TranscriptionHandle>, std::string> {
    // The receiver can be handed over only once; a second call finds the optional empty and
    // returns an error instead of starting another session.
    if (!segments) return std::unexpected(std::string("transcription session already started"));
    auto receiver = std::move(*segments);
    segments.reset();
    auto started = services::streaming_transcript::start(
        app, full_settings(app, settings), std::move(session_id), std::move(receiver), [&app] {
          if (auto stopped = pipeline::auto_stop_for_silence(app); !stopped) {
            log::warn(pipeline::LOG_TARGET, "failed to auto-stop silent recording: {}",
                      stopped.error().display());
          }
        });
    if (!started) return std::unexpected(std::move(started.error()));
    return std::make_unique<StreamingTranscriptionHandle>(std::move(*started));
  };
  return backends::DictationCapture{std::move(recorder), std::move(start_transcription)};
}

}  // namespace tarnwick::dictation::capture
