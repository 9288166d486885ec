#include "services/streaming_transcript.h"

#include <utility>

#include "auth/session.h"
#include "base/try.h"
#include "providers/session_discard.h"
#include "runtime/channel.h"
#include "services/streaming_transcript/history_access.h"
#include "services/streaming_transcript/session_task.h"
#include "shell/app.h"
#include "storage/account_storage.h"
#include "storage/recordings_in_use.h"

namespace tarnwick::services::streaming_transcript {

namespace {
constexpr const char* OTHER_ACCOUNT = "the account that discarded this recording is not signed in";
}  // namespace

struct StreamingTranscriptHandle::Channels {
  // Dropping it unsent cancels the session.
  runtime::OneShot<StreamingTranscriptControl>::Sender control;
  runtime::OneShot<StreamingResult>::Receiver result;
  // The recording stays the dictation's while its result is awaited and carried.
  std::shared_ptr<const storage::recordings::RecordingsInUse::Claim> in_use;
  // The history the session's row is in stays open until its result is carried, whatever account
  // is signed in by then.
  std::shared_ptr<storage::db::Database> history;
};

StreamingTranscriptHandle::StreamingTranscriptHandle(std::string session_id, int64_t transcript_id,
                                                     storage::models::StoredAppSettings settings,
                                                     std::filesystem::path data_root,
                                                     uint64_t history_set_asides,
                                                     std::unique_ptr<Channels> channels)
    : session_id_(std::move(session_id)),
      transcript_id_(transcript_id),
      settings_(std::move(settings)),
      data_root_(std::move(data_root)),
      history_set_asides_(history_set_asides),
      channels_(std::move(channels)) {}

StreamingTranscriptHandle::StreamingTranscriptHandle(StreamingTranscriptHandle&&) noexcept =
    default;
StreamingTranscriptHandle& StreamingTranscriptHandle::operator=(
    StreamingTranscriptHandle&&) noexcept = default;
StreamingTranscriptHandle::~StreamingTranscriptHandle() = default;

std::optional<StreamingResult> StreamingTranscriptHandle::wait_result() {
  if (!channels_) return std::nullopt;
  channels_->control.send(StreamingTranscriptControl::Finish);
  return channels_->result.recv();
}

void StreamingTranscriptHandle::stop_and_save() && {
  if (channels_) channels_->control.send(StreamingTranscriptControl::StopAndSave);
  channels_.reset();
}

void StreamingTranscriptHandle::cancel() && {
  if (channels_) channels_->control.send(StreamingTranscriptControl::Cancel);
  channels_.reset();
}

std::expected<StreamingTranscriptHandle, std::string> start(
    shell::App& app, storage::models::StoredAppSettings settings, std::string session_id,
    audio::recorder::SegmentReceiver segments, SilenceLimitReached on_silence_limit) {
  // Before the row: until the session has let go of the folder, nothing takes it up on its own.
  auto in_use = app.state<storage::AccountStorage>().recordings_in_use->claim(session_id);
  auto data_root = auth::session::active_data_root(app);
  auto db = TRY(history_db(app, data_root));
  // Read first: a set-aside between the two leaves the row in the fresh history, where it is found.
  const uint64_t set_asides = db->set_aside_count();
  auto record = TRY(as_text(db->create_streaming_transcript(session_id)));
  broadcast_transcript_updated(app);

  auto [result_tx, result_rx] = runtime::OneShot<StreamingResult>::make();
  auto [control_tx, control_rx] = runtime::OneShot<StreamingTranscriptControl>::make();
  StreamingTranscriptHandle handle(
      session_id, record.id, settings, data_root, set_asides,
      std::make_unique<StreamingTranscriptHandle::Channels>(StreamingTranscriptHandle::Channels{
          std::move(control_tx), std::move(result_rx), in_use, db}));
  // A refused spawn (the app is shutting down) drops the inputs: the handle then sees the session
  // end without a result.
  // The task keeps the folder in use until it has ended, a cancelled recording's removal included.
  (void)app.runtime().spawn(
      [&app, in_use = std::move(in_use),
       inputs = SessionTaskInputs{std::move(settings), std::move(data_root), std::move(session_id),
                                  record.id, std::move(segments), std::move(control_rx),
                                  std::move(result_tx), std::move(on_silence_limit)}]() mutable {
        run_session(app, std::move(inputs));
      });
  return handle;
}

std::expected<void, std::string> discard_queued_session(
    shell::App& app, const std::string& session_id, const std::optional<std::string>& owner_email) {
  if (owner_email && current_user_email(app) != owner_email) {
    return std::unexpected(std::string(OTHER_ACCOUNT));
  }
  if (auto discarded = providers::discard_transcription_session(app, session_id); !discarded) {
    return std::unexpected(discarded.error().display());
  }
  auto db = TRY(history_db(app));
  return as_text(db->complete_transcription_deletion(session_id));
}

std::optional<std::string> current_user_email(shell::App& app) {
  auto tokens = auth::session::load_tokens(app);
  if (!tokens || !*tokens) return std::nullopt;
  return (*tokens)->user_email;
}

}  // namespace tarnwick::services::streaming_transcript
