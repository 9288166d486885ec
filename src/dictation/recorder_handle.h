#pragma once

#include <expected>
#include <functional>
#include <optional>
#include <string>

namespace tarnwick::shell {
class App;
}

namespace tarnwick::dictation {

// One dictation's recorder as the dictation controller drives it. The recorder module supplies the
// implementation (over its AudioRecorder, which writes the segment files); tests supply fakes.
//
// Owned by the dictation session while recording, then moved to the stop thread. Not thread-safe,
// except `set_paused`. Destroying a handle without `cancel` or `finish_in_background` releases the
// capture stream without finishing it: the capture thread ends by itself and the folder stays.
class RecorderHandle {
 public:
  using OnRecorded = std::move_only_function<void()>;
  using OnFailed = std::move_only_function<void(std::string user_message)>;

  virtual ~RecorderHandle() = default;

  // Opens the pinned microphone (or the default when `input_device` is none) and waits, at most
  // 3 s, until it runs. Gives the recorder's message on failure.
  [[nodiscard]] virtual std::expected<void, std::string> start(
      shell::App& app, std::optional<std::string> input_device) = 0;

  // Buffers that arrive while paused are dropped. Any thread.
  virtual void set_paused(bool paused) = 0;

  // Ends the recording and keeps its folder: the last segment is finished and handed over. Gives
  // the recorded duration in seconds, or the recorder's message. Blocks until the capture has
  // ended: never on the main thread.
  [[nodiscard]] virtual std::expected<double, std::string> stop() && = 0;

  // Ends the recording and deletes its folder. Blocks until the capture has ended.
  virtual void cancel() && = 0;

  // Ends the recording on a new thread of its own, so the caller never waits for the capture to
  // end. There, exactly one callback runs: `on_recorded` when the recording was finished well, or
  // `on_failed` with the text to show the user (the failure itself is logged by the recorder).
  // Fails when the thread cannot be created; both callbacks are then dropped unrun.
  [[nodiscard]] virtual std::expected<void, std::string> finish_in_background(
      OnRecorded on_recorded, OnFailed on_failed) && = 0;
};

}  // namespace tarnwick::dictation
