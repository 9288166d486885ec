#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "dictation/dictation_settings.h"
#include "dictation/transcription_handle.h"
#include "text/focus.h"

namespace tarnwick::shell {
class App;
}

namespace tarnwick::dictation {

// A dictation the user stopped while its start still waited (for the history, as a rule): the
// stop ended the capture at once, and the start has yet to hand over the transcription session
// that stores the recording. Whichever of the two ends second carries the dictation on as any
// stopped one: the recording, once finished, goes through the pipeline after stop, or its failure
// is shown through the Error phase. Shared by the stop, the capture's stop thread and the start.
// Thread-safe.
class StoppedStart {
 public:
  StoppedStart(shell::App& app, DictationSettings settings,
               std::optional<text::focus::DictationSink> sink, uint64_t generation);
  StoppedStart(const StoppedStart&) = delete;
  StoppedStart& operator=(const StoppedStart&) = delete;

  uint64_t generation() const { return generation_; }

  // The capture ended: with the recording in its folder, or with the text to show the user.
  void recording_finished();
  void recording_failed(std::string user_message);
  // The start made the dictation's row and its transcription session, or could not: the text to
  // show the user, the recording staying in its folder for the next start-up to take up.
  void transcription_started(std::unique_ptr<TranscriptionHandle> streaming);
  void transcription_failed(std::string user_message);

 private:
  // Carries the dictation on once both ends are known, after letting go of `lock` (of mutex_).
  void settle(std::unique_lock<std::mutex> lock);

  shell::App& app_;
  const uint64_t generation_;
  std::mutex mutex_;
  // Guarded by mutex_:
  DictationSettings settings_;
  std::optional<text::focus::DictationSink> sink_;
  std::optional<std::optional<std::string>> recording_;  // set once ended; the failure's text
  std::optional<std::optional<std::string>> transcription_failure_;  // set once the start ended
  std::unique_ptr<TranscriptionHandle> streaming_;
  bool settled_ = false;
};

}  // namespace tarnwick::dictation
