#pragma once

#include <atomic>
#include <chrono>
#include <expected>
#include <filesystem>
#include <future>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <variant>

#include "audio/recorder/capture_thread.h"
#include "audio/recorder/recording_segment.h"
#include "runtime/channel.h"

namespace tarnwick::shell {
class App;
}

namespace tarnwick::audio::recorder {

// One dictation's recording: runs the capture thread, which writes 120 s WAV segments into the
// recording-session folder and sends each finished one over the segment channel. Owned by the
// dictation session and moved to the stop thread at stop; not thread-safe, except `set_paused`.
//
// Dropping a running recorder without stop() or cancel() closes its stop channel (the capture
// thread then finishes its recording as if told to stop), detaches the thread and leaves the
// folder on disk.
class AudioRecorder {
 public:
  static constexpr std::chrono::seconds START_TIMEOUT{3};

  // The folder need not exist yet; the capture thread creates it.
  AudioRecorder(std::filesystem::path folder, SegmentSender segments);
  AudioRecorder(AudioRecorder&&) noexcept = default;
  AudioRecorder& operator=(AudioRecorder&&) = delete;
  AudioRecorder(const AudioRecorder&) = delete;
  AudioRecorder& operator=(const AudioRecorder&) = delete;
  ~AudioRecorder();

  // Starts the capture thread on `input_device` (the pinned microphone, or the default when
  // absent) and waits, at most START_TIMEOUT on the app's clock, for the microphone to run.
  // After a time-out the thread goes on until the recorder is cancelled or dropped.
  [[nodiscard]] std::expected<void, std::string> start(shell::App& app,
                                                       std::optional<std::string> input_device);

  // Ends the recording: the last segment is finalised and sent, then the segment channel closes.
  // Blocks until the capture thread has finished.
  [[nodiscard]] std::expected<RecordingResult, std::string> stop() &&;

  // As stop(), ignoring the outcome, then deletes the folder with every segment in it.
  void cancel() &&;

  // Buffers that arrive while paused are dropped. Any thread.
  void set_paused(bool paused) { paused_->store(paused); }
  bool is_paused() const { return paused_->load(); }
  const std::filesystem::path& folder() const { return folder_; }

 private:
  struct CaptureThread {
    std::thread thread;
    std::future<std::expected<RecordingResult, std::string>> result;
  };

  // Signals the capture thread to stop and joins it; nullopt when it never ran.
  std::optional<std::expected<RecordingResult, std::string>> end_capture();

  std::optional<runtime::OneShot<std::monostate>::Sender> stop_tx_;
  std::shared_ptr<std::atomic<bool>> paused_;
  std::optional<CaptureThread> thread_;
  std::filesystem::path folder_;
  std::optional<SegmentSender> segment_tx_;
};

}  // namespace tarnwick::audio::recorder
