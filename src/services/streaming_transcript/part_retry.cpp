#include "services/streaming_transcript/part_retry.h"

#include <fmt/format.h>
#include <fmt/ranges.h>

#include <algorithm>
#include <filesystem>
#include <iterator>
#include <memory>
#include <optional>
#include <system_error>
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

struct RecoveredFiles {
  std::vector<RecoveredFile> files;
  std::vector<std::string> unrecoverable;
};

std::expected<RecoveredFiles, std::string> recover_and_hash(const std::filesystem::path& folder) {
  auto recovered = TRY(recover_wav_files(folder));
  RecoveredFiles hashed{.files = {}, .unrecoverable = std::move(recovered.unrecoverable)};
  hashed.files.reserve(recovered.segments.size());
  for (auto& segment : recovered.segments) {
    auto checksum = TRY(sha256_file(segment.path));
    hashed.files.push_back({.segment = std::move(segment), .checksum = std::move(checksum)});
  }
  return hashed;
}

// Runs `recover_and_hash` on the blocking pool and waits for it.
std::expected<RecoveredFiles, std::string> recover_off_the_workers(shell::App& app,
                                                                   std::filesystem::path folder) {
  using Outcome = std::expected<RecoveredFiles, std::string>;
  auto [sender, receiver] = runtime::OneShot<Outcome>::make();
  (void)app.runtime().spawn_blocking(
      [folder = std::move(folder), sender = std::move(sender)]() mutable {
        sender.send(recover_and_hash(folder));
      });
  auto outcome = receiver.recv();
  if (!outcome) return std::unexpected(std::string("recording recovery task was cancelled"));
  return std::move(*outcome);
}

// Whether the session folder holds nothing at all (or is gone): no file of any kind that could
// be the user's audio.
bool holds_nothing(const std::filesystem::path& folder) {
  std::error_code error;
  if (!std::filesystem::exists(std::filesystem::symlink_status(folder, error))) return true;
  return std::filesystem::is_directory(std::filesystem::symlink_status(folder, error)) &&
         std::filesystem::is_empty(folder, error) && !error;
}

// A dictation cut off before any audio reached the disk: there is nothing to transcribe or to
// keep, so its row and its empty folder go, as when a dictation is cancelled.
std::expected<TranscriptRecord, std::string> remove_empty_recording(
    shell::App& app, auth::AccountState& state, int64_t transcript_id,
    const std::filesystem::path& folder) {
  TRY_VOID(as_text(state.db->delete_streaming_transcript(transcript_id)));
  std::error_code ignored;  // removes only an empty folder
  std::filesystem::remove(folder, ignored);
  broadcast_transcript_updated(app);
  return std::unexpected(std::string(NOTHING_RECORDED));
}

std::expected<TranscriptRecord, std::string> retry_session(
    shell::App& app, auth::AccountState& state, storage::models::StoredAppSettings settings,
    int64_t transcript_id, const std::filesystem::path& data_root) {
  auto session_id = TRY(as_text(state.db->streaming_session_id(transcript_id)));
  if (!session_id) return std::unexpected(std::string("Recording session is unavailable"));
  const auto unrecoverable = TRY(recover_session_files(app, state, transcript_id, *session_id));
  const auto parts = TRY(as_text(state.db->list_transcript_parts(transcript_id)));
  if (const auto folder = storage::recordings::recording_session_dir(data_root, *session_id);
      parts.empty() && unrecoverable.empty() && holds_nothing(folder)) {
    return remove_empty_recording(app, state, transcript_id, folder);
  }
  TRY_VOID(as_text(state.db->mark_streaming_transcript_processing(transcript_id)));
  broadcast_transcript_updated(app);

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

  if (!unrecoverable.empty()) {
    // Finishing now would file the transcript without that audio's words: it waits for the
    // user, who is told which file could not be recovered.
    auto held = TRY(as_text(state.db->hold_streaming_transcript(
        transcript_id,
        fmt::format("{} {}", UNRECOVERED_AUDIO_MESSAGE, fmt::join(unrecoverable, "; ")))));
    broadcast_transcript_updated(app);
    return held;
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

std::expected<std::vector<std::string>, std::string> recover_session_files(
    shell::App& app, auth::AccountState& state, int64_t transcript_id,
    const std::string& session_id) {
  const auto data_root = auth::session::active_data_root(app);
  // An unresolved data folder must not send the repair into the working directory.
  TRY_VOID(storage::data_root::require_usable(data_root));
  const auto folder = storage::recordings::recording_session_dir(data_root, session_id);
  auto recovered = TRY(recover_off_the_workers(app, folder));
  for (const auto& [segment, checksum] : recovered.files) {
    TRY_VOID(as_text(state.db->add_transcript_part(
        transcript_id, segment.index, text::unicode::from_utf8_lossy(segment.path.string()),
        segment.duration_secs, checksum,
        audio::recorder::speech_verdict_word(audio::recorder::SpeechVerdict::Uncertain))));
  }
  return std::move(recovered.unrecoverable);
}

std::expected<TranscriptRecord, std::string> retry_failed_parts(
    shell::App& app, auth::AccountState& state, storage::models::StoredAppSettings settings,
    int64_t transcript_id) {
  const auto data_root = auth::session::active_data_root(app);
  const auth::DictationScope scope(app);
  return retry_session(app, state, std::move(settings), transcript_id, data_root);
}

}  // namespace tarnwick::services::streaming_transcript
