#include "dictation/stopped_start.h"

#include <utility>

#include "dictation/pipeline.h"
#include "dictation/stop.h"

namespace tarnwick::dictation {

StoppedStart::StoppedStart(shell::App& app, DictationSettings settings,
                           std::optional<text::focus::DictationSink> sink, uint64_t generation)
    : app_(app), generation_(generation), settings_(std::move(settings)), sink_(std::move(sink)) {}

void StoppedStart::recording_finished() {
  std::unique_lock lock(mutex_);
  recording_.emplace(std::nullopt);
  settle(std::move(lock));
}

void StoppedStart::recording_failed(std::string user_message) {
  std::unique_lock lock(mutex_);
  recording_.emplace(std::move(user_message));
  settle(std::move(lock));
}

void StoppedStart::transcription_started(std::unique_ptr<TranscriptionHandle> streaming) {
  std::unique_lock lock(mutex_);
  streaming_ = std::move(streaming);
  transcription_failure_.emplace(std::nullopt);
  settle(std::move(lock));
}

void StoppedStart::transcription_failed(std::string user_message) {
  std::unique_lock lock(mutex_);
  transcription_failure_.emplace(std::move(user_message));
  settle(std::move(lock));
}

void StoppedStart::settle(std::unique_lock<std::mutex> lock) {
  if (settled_ || !recording_ || !transcription_failure_) return;
  settled_ = true;
  auto streaming = std::move(streaming_);
  auto settings = std::move(settings_);
  auto sink = std::move(sink_);
  // The recording's own failure comes first: without audio there is nothing to transcribe, and
  // the dropped session takes its empty row with it.
  std::optional<std::string> failure = *recording_ ? *recording_ : *transcription_failure_;
  lock.unlock();
  if (failure) {
    if (streaming) std::move(*streaming).cancel();
    pipeline::handle_error(app_, std::move(*failure), generation_);
    return;
  }
  stop::deliver_stopped_recording(app_, std::move(settings), generation_, std::move(streaming),
                                  std::move(sink));
}

}  // namespace tarnwick::dictation
