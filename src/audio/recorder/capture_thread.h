#pragma once

#include <atomic>
#include <expected>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <variant>

#include "audio/recorder/readiness.h"
#include "audio/recorder/recording_segment.h"
#include "runtime/channel.h"

namespace tarnwick::shell {
class App;
}

namespace tarnwick::audio::recorder {

// What a finished recording produced.
struct RecordingResult {
  std::filesystem::path folder;
  double duration_secs = 0.0;  // all samples of all segments / 16000
};

using StopReceiver = runtime::OneShot<std::monostate>::Receiver;

// What AudioRecorder::start moves into the capture thread.
struct CaptureThreadInputs {
  StopReceiver stop;  // a message, or every sender gone, ends the recording
  ReadinessSender readiness;
  std::filesystem::path folder;  // the recording-session folder, created here
  shell::App& app;
  std::optional<std::string> device_name;  // the pinned microphone, if any
  std::shared_ptr<std::atomic<bool>> paused;
  SegmentSender segments;
};

// The body of the capture thread: opens the pinned or default microphone, creates the folder,
// reports readiness, records until stopped, then finalises the last segment. Blocks for the
// whole recording; run on a thread of its own.
std::expected<RecordingResult, std::string> run_capture_thread(CaptureThreadInputs inputs);

}  // namespace tarnwick::audio::recorder
