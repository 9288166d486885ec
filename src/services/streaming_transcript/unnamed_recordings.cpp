#include "services/streaming_transcript/unnamed_recordings.h"

#include <fmt/format.h>

#include <mutex>
#include <optional>
#include <string>
#include <unordered_map>

#include "audio/recorder/session_files.h"
#include "base/log.h"
#include "services/streaming_transcript.h"
#include "storage/db.h"
#include "storage/recordings.h"

namespace tarnwick::services::streaming_transcript {

namespace {

// Two runs at once could both find a folder unnamed and give it two rows.
std::mutex adoption_mutex;

// A row of its own for the folder's dictation, waiting to be resumed as an interrupted one.
std::optional<int64_t> adopt(storage::db::Database& db, const std::string& session_id) {
  auto created = db.create_streaming_transcript(session_id);
  if (!created) {
    log::warn(LOG_TARGET, "failed to take up recording session {}: {}", session_id,
              created.error().display());
    return std::nullopt;
  }
  if (auto held = db.hold_streaming_transcript(created->id, storage::db::INTERRUPTED_ERROR);
      !held) {
    // Left "recording": the next start marks it interrupted and resumes it all the same.
    log::warn(LOG_TARGET, "failed to mark recording session {} interrupted: {}", session_id,
              held.error().display());
  }
  log::warn(LOG_TARGET, "recording session {} had no transcript; resuming it as transcript {}",
            session_id, created->id);
  return created->id;
}

// The seconds of the folder's finished segments.
double recorded_seconds(const std::filesystem::path& folder) {
  double seconds = 0.0;
  for (const auto& file : audio::recorder::list_session_files(folder).value_or(
           std::vector<audio::recorder::SessionFile>{})) {
    if (file.state == audio::recorder::SessionFileState::Finished) seconds += file.duration_secs;
  }
  return seconds;
}

}  // namespace

std::string taken_up_too_often_error() {
  return fmt::format(
      "This recording was sent for transcription again {} times after its history was set aside "
      "as damaged. It is kept, and sent again only when you retry it.",
      audio::recorder::MAX_TAKE_UPS);
}

void keep_recording_unsent(storage::db::Database& db, const std::string& session_id,
                           const std::filesystem::path& folder) {
  log::warn(LOG_TARGET, "recording session {} was taken up {} times already; keeping it unsent",
            session_id, audio::recorder::MAX_TAKE_UPS);
  auto kept = [&]() -> storage::db::DbResult<void> {
    auto created = db.create_streaming_transcript(session_id);
    if (!created) return std::unexpected(std::move(created).error());
    if (auto stopped =
            db.save_stopped_recording(created->id, recorded_seconds(folder),
                                      storage::recordings::session_audio_path(session_id));
        !stopped) {
      return std::unexpected(std::move(stopped).error());
    }
    return db.update_transcript_error(created->id, taken_up_too_often_error());
  }();
  if (!kept) {
    log::warn(LOG_TARGET, "failed to keep recording session {}: {}", session_id,
              kept.error().display());
  }
}

std::vector<int64_t> adopt_unnamed_recordings(storage::db::Database& db,
                                              const std::filesystem::path& data_root,
                                              const RecordingInUse& in_use) {
  std::lock_guard lock(adoption_mutex);
  std::vector<int64_t> adopted;
  // In this order: a folder listed here was made before it was looked up in use, so a dictation
  // that writes it has claimed it by then, or let go of it after making its row, which the history
  // read after that names.
  std::vector<std::string> free_sessions;
  for (auto& session_id : storage::recordings::recording_session_ids(data_root)) {
    if (in_use(session_id)) continue;
    free_sessions.push_back(std::move(session_id));
  }
  auto named = db.named_recording_sessions();
  if (!named) {
    log::warn(LOG_TARGET, "failed to list the recording sessions of the history: {}",
              named.error().display());
    return adopted;
  }
  std::unordered_map<std::string, bool> text_stored_by_session;
  for (const auto& session : *named) {
    text_stored_by_session[session.session_id] |= session.text_stored;
  }
  for (const auto& session_id : free_sessions) {
    const auto folder = storage::recordings::recording_session_dir(data_root, session_id);
    if (const auto found = text_stored_by_session.find(session_id);
        found != text_stored_by_session.end()) {
      if (!found->second || storage::recordings::text_stored(folder)) continue;
      if (auto marked = storage::recordings::mark_text_stored(folder); !marked) {
        log::warn(LOG_TARGET, "failed to mark recording session {} as transcribed: {}", session_id,
                  marked.error().display());
      }
      continue;
    }
    // Only audio some recovery would take makes a dictation worth a row: a folder holding nothing
    // else than files no recovery takes would wait for ever.
    if (storage::recordings::text_stored(folder) ||
        audio::recorder::untranscribed_audio(folder, {}).waiting.empty()) {
      continue;
    }
    auto claimed = storage::recordings::claim_take_up(folder);
    if (!claimed) {
      // Not sent: a take-up that cannot be counted could be repeated without end.
      log::warn(LOG_TARGET, "failed to record the take-up of recording session {}: {}", session_id,
                claimed.error().display());
    } else if (!*claimed) {
      keep_recording_unsent(db, session_id, folder);
    } else if (auto id = adopt(db, session_id)) {
      adopted.push_back(*id);
    }
  }
  return adopted;
}

}  // namespace tarnwick::services::streaming_transcript
