#include "services/streaming_transcript/part_retry.h"

#include <algorithm>
#include <filesystem>
#include <iterator>
#include <memory>
#include <optional>
#include <utility>

#include "auth/account_state.h"
#include "auth/session.h"
#include "base/try.h"
#include "runtime/channel.h"
#include "services/streaming_transcript/finalize.h"
#include "services/streaming_transcript/history_access.h"
#include "services/streaming_transcript/part_tasks.h"
#include "services/streaming_transcript/segment_upload.h"
#include "services/streaming_transcript/wav_recovery.h"
#include "shell/app.h"
#include "storage/data_root.h"
#include "storage/db.h"
#include "storage/recordings.h"
#include "text/unicode.h"

namespace tarnwick::services::streaming_transcript {

namespace {

using storage::models::TranscriptPart;
using storage::models::TranscriptRecord;

// A segment found on disk with the checksum of its bytes.
struct RecoveredFile {
  audio::recorder::RecordingSegment segment;
  std::string checksum;
};

std::expected<std::vector<RecoveredFile>, std::string> recover_and_hash(
    const std::filesystem::path& folder) {
  auto segments = TRY(recover_wav_files(folder));
  std::vector<RecoveredFile> files;
  files.reserve(segments.size());
  for (auto& segment : segments) {
    auto checksum = TRY(sha256_file(segment.path));
    files.push_back({.segment = std::move(segment), .checksum = std::move(checksum)});
  }
  return files;
}

// Runs `recover_and_hash` on the blocking pool and waits for it.
std::expected<std::vector<RecoveredFile>, std::string> recover_off_the_workers(
    shell::App& app, std::filesystem::path folder) {
  using Outcome = std::expected<std::vector<RecoveredFile>, std::string>;
  auto [sender, receiver] = runtime::OneShot<Outcome>::make();
  (void)app.runtime().spawn_blocking(
      [folder = std::move(folder), sender = std::move(sender)]() mutable {
        sender.send(recover_and_hash(folder));
      });
  auto outcome = receiver.recv();
  if (!outcome) return std::unexpected(std::string("recording recovery task was cancelled"));
  return std::move(*outcome);
}

std::expected<TranscriptRecord, std::string> retry_session(
    shell::App& app, auth::AccountState& state, storage::models::StoredAppSettings settings,
    int64_t transcript_id, const std::filesystem::path& data_root) {
  auto session_id = TRY(as_text(state.db->streaming_session_id(transcript_id)));
  if (!session_id) return std::unexpected(std::string("Recording session is unavailable"));
  TRY_VOID(recover_session_files(app, state, transcript_id, *session_id));
  TRY_VOID(as_text(state.db->mark_streaming_transcript_processing(transcript_id)));
  broadcast_transcript_updated(app);

  const auto parts = TRY(as_text(state.db->list_transcript_parts(transcript_id)));
  auto session = std::make_shared<const UploadSession>(UploadSession{
      .settings = std::move(settings),
      .data_root = data_root,
      .session_id = *session_id,
      .transcript_id = transcript_id,
  });
  {
    auto limiter = std::make_shared<UploadLimiter>(UPLOAD_PERMITS);
    PartTaskSet tasks(app.runtime());
    for (const auto& part : unfinished_parts(parts)) {
      spawn_part_upload(
          app, session,
          PartUpload{
              .sequence = part.sequence, .audio_path = part.audio_path, .checksum = part.checksum},
          limiter, tasks);
    }
    wait_for_transcriptions(tasks, "retried transcript part");
  }

  auto finished = TRY(as_text(state.db->finish_streaming_transcript(transcript_id)));
  return finalize_finished_transcript(app, state.db, *session, std::move(finished));
}

}  // namespace

std::vector<TranscriptPart> unfinished_parts(std::span<const TranscriptPart> parts) {
  std::vector<TranscriptPart> kept;
  std::ranges::copy_if(parts, std::back_inserter(kept),
                       [](const TranscriptPart& part) { return part.status != "complete"; });
  return kept;
}

std::expected<void, std::string> recover_session_files(shell::App& app, auth::AccountState& state,
                                                       int64_t transcript_id,
                                                       const std::string& session_id) {
  const auto data_root = auth::session::active_data_root(app);
  // An unresolved data folder must not send the repair into the working directory.
  TRY_VOID(storage::data_root::require_usable(data_root));
  const auto folder = storage::recordings::recording_session_dir(data_root, session_id);
  const auto files = TRY(recover_off_the_workers(app, folder));
  for (const auto& [segment, checksum] : files) {
    TRY_VOID(as_text(state.db->add_transcript_part(
        transcript_id, segment.index, text::unicode::from_utf8_lossy(segment.path.string()),
        segment.duration_secs, checksum,
        audio::recorder::speech_verdict_word(audio::recorder::SpeechVerdict::Uncertain))));
  }
  return {};
}

std::expected<TranscriptRecord, std::string> retry_failed_parts(
    shell::App& app, auth::AccountState& state, storage::models::StoredAppSettings settings,
    int64_t transcript_id) {
  const auto data_root = auth::session::active_data_root(app);
  const auth::DictationScope scope(app);
  return retry_session(app, state, std::move(settings), transcript_id, data_root);
}

}  // namespace tarnwick::services::streaming_transcript
