#include "services/streaming_transcript/part_retry.h"

#include <fmt/format.h>
#include <fmt/ranges.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <iterator>
#include <memory>
#include <optional>
#include <set>
#include <stop_token>
#include <string_view>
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

constexpr const char* SILENT_RECORDING_GONE = "Silent recording disappeared";
constexpr std::string_view RETRIED_PART = "retried transcript part";

// A segment found on disk with the checksum of its bytes.
struct RecoveredFile {
  audio::recorder::RecordingSegment segment;
  std::string checksum;
};

struct RecoveredFiles {
  std::vector<RecoveredFile> files;
  FilesNotTaken not_taken;
};

// Which recovered segments to store, by sequence.
using WantedSegment = std::function<bool(int32_t sequence)>;

// The folder's segments after their repair, those `wanted` lets through with their checksums;
// `stored` are the sequences of the transcript's parts.
std::expected<RecoveredFiles, std::string> recover_and_hash(const std::filesystem::path& folder,
                                                            const std::set<int32_t>& stored,
                                                            const WantedSegment& wanted) {
  auto recovered = TRY(recover_wav_files(folder, stored));
  RecoveredFiles hashed{.files = {},
                        .not_taken = {.unrecoverable = std::move(recovered.unrecoverable),
                                      .kept = std::move(recovered.kept)}};
  for (auto& segment : recovered.segments) {
    if (!wanted(segment.index)) continue;
    auto checksum = TRY(sha256_file(segment.path));
    hashed.files.push_back({.segment = std::move(segment), .checksum = std::move(checksum)});
  }
  return hashed;
}

// Runs `recover_and_hash` on the blocking pool and waits for it.
std::expected<RecoveredFiles, std::string> recover_off_the_workers(shell::App& app,
                                                                   std::filesystem::path folder,
                                                                   std::set<int32_t> stored,
                                                                   WantedSegment wanted) {
  using Outcome = std::expected<RecoveredFiles, std::string>;
  auto [sender, receiver] = runtime::OneShot<Outcome>::make();
  (void)app.runtime().spawn_blocking([folder = std::move(folder), stored = std::move(stored),
                                      wanted = std::move(wanted),
                                      sender = std::move(sender)]() mutable {
    sender.send(recover_and_hash(folder, stored, wanted));
  });
  auto outcome = receiver.recv();
  if (!outcome) return std::unexpected(std::string("recording recovery task was cancelled"));
  return std::move(*outcome);
}

// Stores each recovered segment as the transcript's part of its sequence, with the verdict
// "uncertain"; gives the parts stored.
std::expected<std::vector<PartUpload>, std::string> store_parts(storage::db::Database& db,
                                                                int64_t transcript_id,
                                                                std::vector<RecoveredFile> files) {
  std::vector<PartUpload> stored;
  for (auto& [segment, checksum] : files) {
    TRY_VOID(as_text(db.add_transcript_part(
        transcript_id, segment.index, text::unicode::from_utf8_lossy(segment.path.string()),
        segment.duration_secs, checksum,
        audio::recorder::speech_verdict_word(audio::recorder::SpeechVerdict::Uncertain))));
    stored.push_back(PartUpload{
        .sequence = segment.index, .audio_path = segment.path, .checksum = std::move(checksum)});
  }
  return stored;
}

// "<file name>: <why>" for each part that is not transcribed.
std::vector<std::string> untranscribed_parts(std::span<const TranscriptPart> parts) {
  std::vector<std::string> named;
  for (const auto& part : parts) {
    if (part.status == "complete" || part.status == "skipped_silence") continue;
    named.push_back(
        fmt::format("{}: {}", std::filesystem::path(part.audio_path).filename().string(),
                    part.error.value_or(std::string(audio::recorder::NOT_TRANSCRIBED))));
  }
  return named;
}

// The sequences of the transcript's parts.
std::expected<std::set<int32_t>, std::string> stored_sequences(storage::db::Database& db,
                                                               int64_t transcript_id) {
  std::set<int32_t> stored;
  for (const auto& part : TRY(as_text(db.list_transcript_parts(transcript_id)))) {
    stored.insert(part.sequence);
  }
  return stored;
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
    shell::App& app, storage::db::Database& db, int64_t transcript_id,
    const std::filesystem::path& folder) {
  TRY_VOID(as_text(db.delete_streaming_transcript(transcript_id)));
  std::error_code ignored;  // removes only an empty folder
  std::filesystem::remove(folder, ignored);
  broadcast_transcript_updated(app);
  return std::unexpected(std::string(NOTHING_RECORDED));
}

// Starts the task that uploads `part` with `process_segment`; the caller keeps the number of such
// tasks within the upload limit.
void spawn_upload(shell::App& app, std::shared_ptr<const UploadSession> session, PartUpload part,
                  PartTaskSet& tasks) {
  tasks.spawn([&app, session = std::move(session),
               part = std::move(part)](std::stop_token stop) -> std::expected<void, std::string> {
    return process_segment(app, *session, part, std::move(stop));
  });
}

// Repairs the files of the session's folder and stores them as parts; gives those that did not
// become parts.
std::expected<FilesNotTaken, std::string> recover_into(shell::App& app, storage::db::Database& db,
                                                       int64_t transcript_id,
                                                       const std::string& session_id,
                                                       const std::filesystem::path& data_root) {
  // An unresolved data folder must not send the repair into the working directory.
  TRY_VOID(storage::data_root::require_usable(data_root));
  const auto folder = storage::recordings::recording_session_dir(data_root, session_id);
  auto recovered = TRY(recover_off_the_workers(
      app, folder, TRY(stored_sequences(db, transcript_id)), [](int32_t) { return true; }));
  TRY_VOID(store_parts(db, transcript_id, std::move(recovered.files)));
  return std::move(recovered.not_taken);
}

std::expected<TranscriptRecord, std::string> retry_session(
    shell::App& app, auth::AccountState& state, storage::models::StoredAppSettings settings,
    const storage::models::TranscriptIdentity& row, const std::filesystem::path& data_root,
    std::stop_token stop) {
  const int64_t transcript_id = row.id;
  auto db = TRY(history_db(app, data_root));
  auto session_id = TRY(as_text(db->streaming_session_id(transcript_id)));
  // Read with the session it binds the retry to: another session's row under the id is another
  // dictation's, whose recording this retry must not send.
  if (session_id != row.session_id) {
    return std::unexpected(std::string(storage::models::NOT_IN_HISTORY));
  }
  if (!session_id) return std::unexpected(std::string("Recording session is unavailable"));
  // Its files are repaired and sent from here: a take-up must not start on them as well.
  const auto in_use = state.recordings_in_use->claim(*session_id);
  auto session = std::make_shared<const UploadSession>(UploadSession{
      .settings = std::move(settings),
      .data_root = data_root,
      .session_id = *session_id,
      .transcript_id = transcript_id,
  });
  auto finished = TRY(transcribe_recording(app, *db, session, std::move(stop)));
  return finalize_finished_transcript(app, db, *session, std::move(finished));
}

}  // namespace

std::vector<TranscriptPart> unfinished_parts(std::span<const TranscriptPart> parts) {
  std::vector<TranscriptPart> kept;
  std::ranges::copy_if(parts, std::back_inserter(kept),
                       [](const TranscriptPart& part) { return part.status != "complete"; });
  return kept;
}

std::expected<FilesNotTaken, std::string> recover_session_files(shell::App& app,
                                                                auth::AccountState& state,
                                                                int64_t transcript_id,
                                                                const std::string& session_id) {
  auto db = TRY(history_db(state));
  return recover_into(app, *db, transcript_id, session_id, auth::session::active_data_root(app));
}

std::expected<TranscriptRecord, std::string> transcribe_recording(
    shell::App& app, storage::db::Database& db, std::shared_ptr<const UploadSession> session,
    std::stop_token stop) {
  const int64_t transcript_id = session->transcript_id;
  const auto not_taken =
      TRY(recover_into(app, db, transcript_id, session->session_id, session->data_root));
  const auto parts = TRY(as_text(db.list_transcript_parts(transcript_id)));
  if (const auto folder =
          storage::recordings::recording_session_dir(session->data_root, session->session_id);
      parts.empty() && holds_nothing(folder)) {
    return remove_empty_recording(app, db, transcript_id, folder);
  }
  if (stop.stop_requested()) return std::unexpected(std::string(TRANSCRIPTION_STOPPED));
  TRY_VOID(as_text(db.mark_streaming_transcript_processing(transcript_id)));
  broadcast_transcript_updated(app);
  {
    PartTaskSet tasks(app.runtime());
    // A stop aborts the uploads: the parts they leave "transcribing" are taken up again later.
    const std::stop_callback abort_uploads(stop, [&tasks] { tasks.abort_all(); });
    for (const auto& part : unfinished_parts(parts)) {
      // A part's task starts once one of the uploads has ended: the parts that wait for their
      // turn hold no thread, however long the recording.
      while (tasks.size() >= UPLOAD_PERMITS) {
        (void)wait_for_next_transcription(tasks, RETRIED_PART);
      }
      if (stop.stop_requested()) break;
      spawn_upload(
          app, session,
          PartUpload{
              .sequence = part.sequence, .audio_path = part.audio_path, .checksum = part.checksum},
          tasks);
    }
    wait_for_transcriptions(tasks, RETRIED_PART);
  }
  if (stop.stop_requested()) return std::unexpected(std::string(TRANSCRIPTION_STOPPED));
  auto finished = TRY(as_text(db.finish_streaming_transcript(transcript_id)));
  return hold_missing_audio(app, db, *session, std::move(finished), not_taken);
}

std::expected<LeftoverSegments, std::string> recover_leftover_segments(
    shell::App& app, storage::db::Database& db, const UploadSession& session) {
  // Without a data folder the recorder had nowhere to write, and the working directory must not
  // be searched in its place.
  if (!storage::data_root::require_usable(session.data_root)) return LeftoverSegments{};
  const auto folder =
      storage::recordings::recording_session_dir(session.data_root, session.session_id);
  auto stored = TRY(stored_sequences(db, session.transcript_id));
  auto recovered = TRY(recover_off_the_workers(
      app, folder, stored, [stored](int32_t sequence) { return !stored.contains(sequence); }));
  auto parts = TRY(store_parts(db, session.transcript_id, std::move(recovered.files)));
  return LeftoverSegments{.parts = std::move(parts), .not_taken = std::move(recovered.not_taken)};
}

std::expected<TranscriptRecord, std::string> keep_silent_recording(shell::App& app,
                                                                   storage::db::Database& db,
                                                                   const UploadSession& session) {
  TRY_VOID(as_text(db.set_streaming_transcript_audio(
      session.transcript_id, storage::recordings::session_audio_path(session.session_id))));
  auto kept = TRY(as_text(db.get_transcript(session.transcript_id)));
  if (!kept) return std::unexpected(std::string(SILENT_RECORDING_GONE));
  broadcast_transcript_updated(app);
  return std::move(*kept);
}

std::expected<TranscriptRecord, std::string> hold_missing_audio(shell::App& app,
                                                                storage::db::Database& db,
                                                                const UploadSession& session,
                                                                TranscriptRecord finished,
                                                                const FilesNotTaken& not_taken) {
  const bool unfinished = finished.status == "needs_attention";
  if (!unfinished && not_taken.unrecoverable.empty()) return finished;
  std::vector<std::string> missing = not_taken.unrecoverable;
  if (unfinished) {
    std::ranges::move(
        untranscribed_parts(TRY(as_text(db.list_transcript_parts(session.transcript_id)))),
        std::back_inserter(missing));
  }
  // Parts that still wait for their upload wait for a connection; otherwise it is the files.
  const auto message =
      missing.size() > not_taken.unrecoverable.size() && not_taken.unrecoverable.empty()
          ? UNTRANSCRIBED_AUDIO_MESSAGE
          : UNRECOVERED_AUDIO_MESSAGE;
  // The files that are only kept, and the segments gone, are named with the rest, each once.
  std::ranges::copy(not_taken.kept, std::back_inserter(missing));
  if (missing.empty()) return finished;
  // The recording is all there is of that audio: it stays with its transcript.
  TRY_VOID(as_text(db.set_streaming_transcript_audio(
      session.transcript_id, storage::recordings::session_audio_path(session.session_id))));
  auto held = TRY(as_text(db.hold_streaming_transcript(
      session.transcript_id, storage::recordings::missing_audio_error(message, missing))));
  broadcast_transcript_updated(app);
  return held;
}

std::expected<TranscriptRecord, std::string> retry_failed_parts(
    shell::App& app, auth::AccountState& state, storage::models::StoredAppSettings settings,
    const storage::models::TranscriptIdentity& row, std::stop_token stop) {
  const auto data_root = auth::session::active_data_root(app);
  const auth::DictationScope scope(app);
  return retry_session(app, state, std::move(settings), row, data_root, std::move(stop));
}

}  // namespace tarnwick::services::streaming_transcript
