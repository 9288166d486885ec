// Retention of the history: whole transcripts past the age limit, and the recordings of all but
// the newest transcripts; plus the queries about stored recordings and the walk for the export.

#include <algorithm>
#include <string>

#include "base/log.h"
#include "base/try.h"
#include "storage/db.h"
#include "storage/db_statements.h"
#include "storage/recordings.h"

namespace tarnwick::storage::db {

namespace {

using statements::execute;
using statements::query_int64;

constexpr int64_t SECONDS_PER_DAY = 86'400;
// A clock more than a year past the newest transcript is more likely wrong than the history old.
constexpr int64_t PLAUSIBLE_GAP_SECONDS = 365 * SECONDS_PER_DAY;

constexpr std::string_view SELECT_NEWEST_PAST =
    "SELECT MAX(timestamp) FROM transcripts WHERE timestamp < ?1";
constexpr std::string_view SAVED_AUDIO_OLDER_THAN =
    "audio_saved = 1 AND audio_path IS NOT NULL AND timestamp < ?1";
constexpr std::string_view DELETE_OLDER_THAN = "DELETE FROM transcripts WHERE timestamp < ?1";
constexpr std::string_view SESSIONS_OLDER_THAN =
    "SELECT session_id FROM transcripts WHERE session_id IS NOT NULL AND timestamp < ?1";
// Only a complete transcript is done with its recording; any other status keeps it: a dictation
// still under way reads its files until its last upload and its final step (recording,
// transcribing, cleaning), one waiting for a retry needs them again, and for a stopped, failed or
// silent one the recording is all there is. A status named here is one whose recording may go; a
// status the trim does not know keeps its recording.
#define RELEASABLE_AUDIO                                                                         \
  "audio_saved = 1 AND audio_path IS NOT NULL AND status = 'complete' AND NOT EXISTS (SELECT 1 " \
  "FROM transcript_parts WHERE transcript_parts.transcript_id = transcripts.id AND "             \
  "transcript_parts.status = 'skipped_silence') AND id NOT IN (SELECT id FROM transcripts "      \
  "ORDER BY timestamp DESC, id DESC LIMIT ?1)"
constexpr std::string_view RELEASABLE_AUDIO_CONDITION = RELEASABLE_AUDIO;
constexpr std::string_view RELEASE_AUDIO =
    "UPDATE transcripts SET audio_path = NULL, audio_saved = 0 WHERE " RELEASABLE_AUDIO;
#undef RELEASABLE_AUDIO
constexpr std::string_view CLEAR_AUDIO =
    "UPDATE transcripts SET audio_path = NULL, audio_saved = 0 WHERE id = ?1";
constexpr std::string_view COUNT_SAVED =
    "SELECT COUNT(*) FROM transcripts WHERE audio_saved = 1 AND audio_path IS NOT NULL";
constexpr std::string_view SAVED_AUDIO = "audio_saved = 1 AND audio_path IS NOT NULL";
constexpr std::string_view COUNT_ALL = "SELECT COUNT(*) FROM transcripts";
constexpr std::string_view SELECT_ALL =
    "SELECT id, raw_text, final_text, timestamp, duration_secs, language, word_count, "
    "audio_path, audio_saved, status, error, session_id FROM transcripts "
    "ORDER BY timestamp DESC, id DESC";

sqlite::Result<std::optional<std::string>> read_optional_text(const sqlite::Statement& row) {
  return row.optional_text_at(0);
}

sqlite::Result<std::optional<int64_t>> read_optional_int64(const sqlite::Statement& row) {
  if (row.is_null_at(0)) return std::nullopt;
  return row.int64_at(0);
}

// The stored audio paths of the transcripts that match `condition`.
template <typename... Args>
DbResult<std::vector<std::string>> audio_paths_where(sqlite3* connection,
                                                     std::string_view condition,
                                                     const Args&... args) {
  const auto paths = TRY(statements::query_all<std::optional<std::string>>(
      connection, "SELECT audio_path FROM transcripts WHERE " + std::string(condition),
      read_optional_text, args...));
  std::vector<std::string> out;
  for (const auto& path : paths) {
    if (path) out.push_back(*path);
  }
  return out;
}

// Removes recordings whose references are already gone; a failure is logged and skipped.
void unlink_audio_files(const std::optional<std::filesystem::path>& data_root,
                        const std::vector<std::string>& paths) {
  if (!data_root) return;
  for (const auto& path : paths) {
    if (auto removed = recordings::delete_audio_file(*data_root, path); !removed) {
      log::warn(LOG_TARGET, "failed to delete evicted recording {}: {}",
                (*data_root / path).string(), removed.error().display());
    }
  }
}

// The recording-session folders of rows about to go, each marked (or, after the rows went,
// removed) as done with: a row still waiting for its text names no audio path, and its folder
// must not be found unnamed and sent again. A failure is logged and skipped.
enum class SessionFolders { Mark, Discard };
void let_go_of_sessions(const std::optional<std::filesystem::path>& data_root,
                        const std::vector<std::string>& session_ids, SessionFolders step) {
  if (!data_root) return;
  for (const auto& session_id : session_ids) {
    auto done = step == SessionFolders::Mark
                    ? recordings::mark_discarded(*data_root, session_id)
                    : recordings::discard_recording_session(*data_root, session_id);
    if (!done) {
      log::warn(LOG_TARGET, "failed to let go of evicted recording session {:?}: {}", session_id,
                done.error().display());
    }
  }
}

}  // namespace

DbResult<uint64_t> Database::trim_transcripts_by_age(
    sqlite3* connection, std::optional<uint32_t> retention_days, int64_t now,
    const std::optional<std::filesystem::path>& data_root) {
  if (!retention_days || *retention_days == 0) return 0;

  const auto newest = TRY(statements::query_one<std::optional<int64_t>>(
      connection, SELECT_NEWEST_PAST, read_optional_int64, now));
  if (newest && now - *newest > PLAUSIBLE_GAP_SECONDS) {
    log::warn(LOG_TARGET,
              "skipping the {}-day retention trim: the clock reads {} days ahead of the newest "
              "transcript, which is not plausible. No transcript was deleted. The trim will run "
              "again once the clock and the history agree.",
              *retention_days, (now - *newest) / SECONDS_PER_DAY);
    return 0;
  }

  const int64_t cutoff = now - int64_t{*retention_days} * SECONDS_PER_DAY;
  const auto paths = TRY(audio_paths_where(connection, SAVED_AUDIO_OLDER_THAN, cutoff));
  const auto sessions = TRY(statements::query_all<std::string>(
      connection, SESSIONS_OLDER_THAN, [](const sqlite::Statement& row) { return row.text_at(0); },
      cutoff));
  let_go_of_sessions(data_root, sessions, SessionFolders::Mark);
  // The parts go with their transcripts through the foreign key's cascade.
  const int64_t deleted = TRY(statements::execute_counting(connection, DELETE_OLDER_THAN, cutoff));
  unlink_audio_files(data_root, paths);
  let_go_of_sessions(data_root, sessions, SessionFolders::Discard);
  return static_cast<uint64_t>(deleted);
}

DbResult<void> Database::trim_transcript_audio(
    sqlite3* connection, const std::optional<std::filesystem::path>& data_root) {
  const auto paths =
      TRY(audio_paths_where(connection, RELEASABLE_AUDIO_CONDITION, KEPT_RECORDINGS));
  TRY_VOID(execute(connection, RELEASE_AUDIO, KEPT_RECORDINGS));
  unlink_audio_files(data_root, paths);
  return {};
}

DbResult<uint64_t> Database::trim_transcripts_older_than(
    std::optional<uint32_t> retention_days, const std::optional<std::filesystem::path>& data_root) {
  return with_connection([&](sqlite3* connection) {
    return trim_transcripts_by_age(connection, retention_days, now_unix_seconds(), data_root);
  });
}

DbResult<void> Database::clear_transcript_audio(int64_t transcript_id) {
  return with_connection([&](sqlite3* connection) -> DbResult<void> {
    TRY_VOID(execute(connection, CLEAR_AUDIO, transcript_id));
    return {};
  });
}

DbResult<int64_t> Database::count_saved_recordings() {
  return with_connection([&](sqlite3* connection) -> DbResult<int64_t> {
    return TRY(query_int64(connection, COUNT_SAVED));
  });
}

DbResult<std::vector<std::string>> Database::list_referenced_audio_paths() {
  return with_connection(
      [&](sqlite3* connection) { return audio_paths_where(connection, SAVED_AUDIO); });
}

DbResult<int64_t> Database::for_each_transcript(const TranscriptVisitor& visitor) {
  return with_connection([&](sqlite3* connection) -> DbResult<int64_t> {
    const int64_t total = std::max<int64_t>(0, TRY(query_int64(connection, COUNT_ALL)));
    auto select = TRY(statements::prepare(connection, SELECT_ALL));
    int64_t visited = 0;
    while (TRY(select.step())) {
      const auto record = TRY(row_to_transcript(select));
      visitor(total, record);
      ++visited;
    }
    return visited;
  });
}

}  // namespace tarnwick::storage::db
