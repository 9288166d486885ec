#include "services/streaming_transcript/session_task.h"

#include <cmath>
#include <memory>
#include <optional>
#include <utility>

#include "auth/account_state.h"
#include "base/log.h"
#include "base/try.h"
#include "services/streaming_transcript/history_access.h"
#include "services/streaming_transcript/part_retry.h"
#include "services/streaming_transcript/segment_upload.h"
#include "shell/app.h"
#include "storage/recordings.h"

namespace tarnwick::services::streaming_transcript {

namespace {

using audio::recorder::RecordingSegment;
using audio::recorder::SpeechVerdict;

constexpr double LONG_SEGMENT_SECS = 120.0;
constexpr double AUTO_STOP_SILENCE_SECS = 600.0;

constexpr const char* STOPPED_AND_SAVED = "Recording stopped and saved";
constexpr const char* CANCELLED = "Transcription cancelled";

// One session from its first segment to its result. Members are destroyed in the order the
// session must let go of them: the part tasks (aborted), the upload limiter, the dictation scope,
// then the shared facts with the data root, the control receiver and the segment receiver.
class SessionTask {
 public:
  SessionTask(shell::App& app, SessionTaskInputs& inputs)
      : app_(app),
        segments_(std::move(inputs.segments)),
        control_(std::move(inputs.control)),
        session_(std::make_shared<const UploadSession>(
            UploadSession{std::move(inputs.settings), std::move(inputs.data_root),
                          std::move(inputs.session_id), inputs.transcript_id})),
        on_silence_limit_(std::move(inputs.on_silence_limit)),
        scope_(app) {}

  StreamingResult run() {
    for (;;) {
      if (control_.is_settled()) return end_by_control(std::nullopt);
      auto segment = segments_.recv(control_.settled_token());
      // Control wins over a segment that arrived with it: the segment counts as still queued.
      if (control_.is_settled()) return end_by_control(std::move(segment));
      // A recording that handed over nothing may have captured nothing: only the dictation
      // knows whether it gives the session up or awaits its transcript, and the end of the
      // segments races its word. Waiting for that word ends such a session one way.
      if (!segment) return received_any_ ? normal_end() : end_by_control(std::nullopt);
      received_any_ = true;
      TRY_VOID(enqueue(*segment));
      apply_silence_rule(*segment);
    }
  }

 private:
  std::expected<void, std::string> enqueue(const RecordingSegment& segment) {
    return enqueue_segment(app_, session_, segment, limiter_, tasks_);
  }

  void apply_silence_rule(const RecordingSegment& segment) {
    if (segment.duration_secs >= LONG_SEGMENT_SECS) {  // false for NaN: a short segment
      silent_total_ =
          segment.verdict == SpeechVerdict::Silence ? silent_total_ + segment.duration_secs : 0.0;
    }
    if (!auto_stop_requested_ && silent_total_ >= AUTO_STOP_SILENCE_SECS) {
      auto_stop_requested_ = true;
      // The stop reaches this session through the control channel, so it runs elsewhere.
      if (on_silence_limit_) (void)app_.runtime().spawn(std::move(on_silence_limit_));
    }
  }

  StreamingResult end_by_control(std::optional<RecordingSegment> still_queued) {
    switch (control_.recv().value_or(StreamingTranscriptControl::Cancel)) {
      case StreamingTranscriptControl::StopAndSave:
        return stop_and_save(std::move(still_queued));
      case StreamingTranscriptControl::Finish:
        TRY_VOID(enqueue_rest(std::move(still_queued)));
        return normal_end();
      case StreamingTranscriptControl::Cancel:
        break;
    }
    return cancel();  // a Cancel message, or the handle dropped without one
  }

  // Every segment the recorder still hands over, after the one already taken.
  std::expected<void, std::string> enqueue_rest(std::optional<RecordingSegment> still_queued) {
    if (still_queued) TRY_VOID(enqueue(*still_queued));
    while (auto segment = segments_.recv()) TRY_VOID(enqueue(*segment));
    return {};
  }

  // The recorder has stopped: its folder holds the whole recording.
  StreamingResult normal_end() {
    auto db = TRY(history_db(app_, session_->data_root));
    const int64_t id = session_->transcript_id;
    TRY_VOID(as_text(db->mark_streaming_transcript_processing(id)));
    broadcast_transcript_updated(app_);
    // A segment the recorder could not finish never reached this session; its audio is in the
    // folder and belongs in the text.
    auto leftovers = TRY(recover_leftover_segments(app_, *db, *session_));
    for (auto& part : leftovers.parts) {
      log::warn(LOG_TARGET, "transcribing segment {} that the recorder could not finish",
                part.audio_path.filename().string());
      spawn_part_upload(app_, session_, std::move(part), limiter_, tasks_);
    }
    wait_for_transcriptions(tasks_, "transcript part");
    auto finished = TRY(as_text(db->finish_streaming_transcript(id)));
    auto record =
        TRY(hold_missing_audio(app_, *db, *session_, std::move(finished), leftovers.not_taken));

    if (record.status == "no_speech") return keep_silent_recording(app_, *db, *session_);
    // The last step, the final text, is the dictation's: it waits for this result after its stop.
    return record;
  }

  // Whoever asked for this stops the recorder next; every segment it still hands over, the last
  // one shorter than 120 s included, is stored so that the saved recording is whole.
  StreamingResult stop_and_save(std::optional<RecordingSegment> still_queued) {
    auto db = TRY(history_db(app_, session_->data_root));
    const int64_t id = session_->transcript_id;
    TRY_VOID(as_text(db->mark_streaming_transcript_stopping(id)));
    broadcast_transcript_updated(app_);
    TRY_VOID(enqueue_rest(std::move(still_queued)));
    wait_for_transcriptions(tasks_, "stopped transcript part");
    TRY_VOID(as_text(db->stop_streaming_transcript(id)));
    broadcast_transcript_updated(app_);
    return std::unexpected(std::string(STOPPED_AND_SAVED));
  }

  StreamingResult cancel() {
    tasks_.abort_all();
    // First, whatever the history answers below: a row that stays, or that went with a history
    // set aside, must not lead anyone to the cancelled audio and send it.
    discard_recording();
    auto db = TRY(history_db(app_, session_->data_root));
    const auto email = current_user_email(app_);
    // Recorded first, so that a later start-up can still send the deletion.
    TRY_VOID(as_text(db->queue_transcription_deletion(session_->session_id, email)));
    TRY_VOID(as_text(db->delete_streaming_transcript(session_->transcript_id)));
    broadcast_transcript_updated(app_);
    if (auto discarded = discard_queued_session(app_, session_->session_id, email); !discarded) {
      log::warn(LOG_TARGET, "failed to discard hosted transcription session: {}",
                discarded.error());
    }
    return std::unexpected(std::string(CANCELLED));
  }

  // A cancelled dictation leaves nothing behind: no row, and no recording either.
  void discard_recording() {
    auto discarded =
        storage::recordings::discard_recording_session(session_->data_root, session_->session_id);
    if (!discarded) {
      log::warn(LOG_TARGET, "failed to remove cancelled recording session: {}",
                discarded.error().display());
    }
  }

  shell::App& app_;
  audio::recorder::SegmentReceiver segments_;
  runtime::OneShot<StreamingTranscriptControl>::Receiver control_;
  std::shared_ptr<const UploadSession> session_;
  SilenceLimitReached on_silence_limit_;
  auth::DictationScope scope_;
  std::shared_ptr<UploadLimiter> limiter_ = std::make_shared<UploadLimiter>(UPLOAD_PERMITS);
  PartTaskSet tasks_{app_.runtime()};
  double silent_total_ = 0.0;
  bool auto_stop_requested_ = false;
  bool received_any_ = false;
};

}  // namespace

void run_session(shell::App& app, SessionTaskInputs inputs) {
  auto result = std::move(inputs.result);
  // The task and all it holds are gone before the result is sent.
  StreamingResult outcome = SessionTask(app, inputs).run();
  result.send(std::move(outcome));
}

}  // namespace tarnwick::services::streaming_transcript
