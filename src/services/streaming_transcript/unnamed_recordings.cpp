#include "services/streaming_transcript/unnamed_recordings.h"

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

}  // namespace

std::vector<int64_t> adopt_unnamed_recordings(storage::db::Database& db,
                                              const std::filesystem::path& data_root) {
  std::lock_guard lock(adoption_mutex);
  std::vector<int64_t> adopted;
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
  for (const auto& session_id : storage::recordings::recording_session_ids(data_root)) {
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
    if (auto id = adopt(db, session_id)) adopted.push_back(*id);
  }
  return adopted;
}

}  // namespace tarnwick::services::streaming_transcript
