/*
 * Runs one recording's capture thread from the owning side. start builds the stop and readiness
 * channels, hands their far ends to a new thread together with the folder, the pause flag and a
 * copy of the segment sender, then waits for the readiness report. stop and cancel both go through
 * end_capture, which sends the stop message, joins the thread and reads its future. Each then
 * drops the recorder's own segment sender.
 */
#include "audio/recorder.h"

#include <fmt/format.h>

#include <cassert>
#include <system_error>

#include "audio/recorder/readiness.h"
#include "shell/app.h"

namespace tarnwick::audio::recorder {

AudioRecorder::AudioRecorder(std::filesystem::path folder, SegmentSender segments)
    : paused_(std::make_shared<std::atomic<bool>>(false)),
      folder_(std::move(folder)),
      segment_tx_(std::move(segments)) {}

// Resetting stop_tx_ closes the stop channel, so the capture thread finishes on its own; detaching
// rather than joining keeps the destructor from blocking for the rest of the recording.
AudioRecorder::~AudioRecorder() {
  stop_tx_.reset();
  if (thread_ && thread_->thread.joinable()) thread_->thread.detach();
}

std::expected<void, std::string> AudioRecorder::start(shell::App& app,
                                                      std::optional<std::string> input_device) {
  // thread_ stays set after a time-out as well, so a recorder that timed out refuses a second
  // start.
  if (thread_) return std::unexpected(std::string("Recording already in progress"));
  assert(segment_tx_ && "start() on a recorder that was stopped or cancelled");

  auto [stop_sender, stop_receiver] = runtime::OneShot<std::monostate>::make();
  auto [ready_sender, ready_receiver] = make_readiness_channel();
  std::packaged_task<std::expected<RecordingResult, std::string>()> task(
      [inputs = CaptureThreadInputs{.stop = std::move(stop_receiver),
                                    .readiness = std::move(ready_sender),
                                    .folder = folder_,
                                    .app = app,
                                    .device_name = std::move(input_device),
                                    .paused = paused_,
                                    .segments = *segment_tx_}]() mutable {
        return run_capture_thread(std::move(inputs));
      });
  auto result = task.get_future();
  std::thread thread;
  try {
    thread = std::thread(std::move(task));
  } catch (const std::system_error& error) {
    return std::unexpected(fmt::format("Couldn't start the recording thread: {}", error.what()));
  }
  // stop_tx_ and thread_ are set only once the thread exists, so a failed spawn leaves the
  // recorder as if never started.
  stop_tx_ = std::move(stop_sender);
  thread_ = CaptureThread{std::move(thread), std::move(result)};

  // The wait is measured on the app's clock, so a timer thread ends it rather than the wait
  // itself.
  std::stop_source timed_out;
  // The timer captures timed_out and the clock by reference; stopping and joining it right after
  // the wait keeps it from outliving either.
  std::jthread timer([&clock = app.clock(), &timed_out](std::stop_token cancelled) {
    if (clock.sleep_for(START_TIMEOUT, cancelled)) timed_out.request_stop();
  });
  // A report, success or the capture thread's error, passes straight to the caller; nullopt comes
  // from the timer firing or from the sender being dropped unsent, and both give the time-out
  // message.
  auto report = ready_receiver.wait(timed_out.get_token());
  timer.request_stop();
  timer.join();
  if (!report) {
    return std::unexpected(
        fmt::format("Couldn't reach the microphone within {}s.", START_TIMEOUT.count()));
  }
  return *report;
}

// The stop message goes first so the capture thread leaves its recv before the join; get rethrows
// whatever the task's body threw, which becomes an error string.
std::optional<std::expected<RecordingResult, std::string>> AudioRecorder::end_capture() {
  if (stop_tx_) {
    stop_tx_->send(std::monostate{});
    stop_tx_.reset();
  }
  if (!thread_) return std::nullopt;
  CaptureThread capture = std::move(*thread_);
  thread_.reset();
  capture.thread.join();
  try {
    return capture.result.get();
  } catch (...) {
    return std::unexpected(std::string("Recording thread panicked"));
  }
}

std::expected<RecordingResult, std::string> AudioRecorder::stop() && {
  auto outcome = end_capture();
  // With the recorder's own sender copy gone after the join, the receiver sees the channel close
  // once no other copy remains.
  segment_tx_.reset();
  if (!outcome) return std::unexpected(std::string("No recording in progress"));
  return std::move(*outcome);
}

void AudioRecorder::cancel() && {
  (void)end_capture();
  segment_tx_.reset();
  std::error_code ignored;
  // The error_code overload does not throw; a folder that cannot be removed is left in place.
  std::filesystem::remove_all(folder_, ignored);
}

}  // namespace tarnwick::audio::recorder
