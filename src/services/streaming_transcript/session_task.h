#pragma once

#include <cstdint>
#include <filesystem>
#include <string>

#include "audio/recorder/recording_segment.h"
#include "runtime/channel.h"
#include "services/streaming_transcript.h"
#include "storage/settings_model.h"

namespace tarnwick::shell {
class App;
}

namespace tarnwick::services::streaming_transcript {

// Everything `start` hands to the session task.
struct SessionTaskInputs {
  storage::models::StoredAppSettings settings;
  // The account data root when the session began.
  std::filesystem::path data_root;
  std::string session_id;
  int64_t transcript_id = 0;
  audio::recorder::SegmentReceiver segments;
  runtime::OneShot<StreamingTranscriptControl>::Receiver control;
  runtime::OneShot<StreamingResult>::Sender result;
  SilenceLimitReached on_silence_limit;
};

// The session task: stores and uploads each segment until the recording ends, the session is
// stopped and saved, or it is cancelled, then sends its one result. Blocks for the whole session;
// runs on a runtime worker.
void run_session(shell::App& app, SessionTaskInputs inputs);

}  // namespace tarnwick::services::streaming_transcript
