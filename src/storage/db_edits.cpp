// Changes to a transcript outside its streaming lifecycle: edits of the final text, stopped
// recordings kept for later, a failed transcript completed, and deletion with the queue of
// server-side session deletions.

#include <string>

#include "base/try.h"
#include "storage/db.h"
#include "storage/db_statements.h"
#include "storage/recordings.h"
#include "text/unicode.h"

namespace tarnwick::storage::db {

namespace {

using models::TranscriptRecord;
using statements::execute;

// ?2: any row of that id; else only the row of the recording session ?3 (none: of no session).
constexpr std::string_view SELECT_FOR_EDIT =
    "SELECT raw_text, final_text, timestamp, stats_applied FROM transcripts "
    "WHERE id = ?1 AND (?2 OR session_id IS ?3)";
// No session check here: edit_final_text runs it only after SELECT_FOR_EDIT has matched that id
// and session in the same transaction.
constexpr std::string_view STORE_EDIT =
    "UPDATE transcripts SET final_text = ?2, word_count = ?3 WHERE id = ?1";
// ?3: any row of that id; else only the row of the recording session ?4, as SELECT_FOR_EDIT.
constexpr std::string_view SET_ERROR =
    "UPDATE transcripts SET error = ?2 WHERE id = ?1 AND (?3 OR session_id IS ?4)";
// Only rows whose stats were not applied yet take the stopped state; for any other row nothing
// changes. Any earlier error text is cleared.
constexpr std::string_view SAVE_STOPPED =
    "UPDATE transcripts SET status = 'stopped', duration_secs = ?2, audio_path = ?3, "
    "audio_saved = 1, error = NULL WHERE id = ?1 AND stats_applied = 0";
// As SAVE_STOPPED, but keeps the reason in error (?4) instead of clearing it.
constexpr std::string_view SAVE_INACTIVE_STOPPED =
    "UPDATE transcripts SET status = 'stopped_inactive', duration_secs = ?2, audio_path = ?3, "
    "audio_saved = 1, error = ?4 WHERE id = ?1 AND stats_applied = 0";
// Moves each stopped state to its cleaned one and clears the error; the session must match, with
// IS so a missing session matches a missing one, and once cleaned the row no longer matches, so a
// repeat changes nothing.
constexpr std::string_view SAVE_STOPPED_CLEANUP =
    "UPDATE transcripts SET final_text = ?2, word_count = ?3, error = NULL, "
    "status = CASE WHEN status = 'stopped_inactive' THEN 'stopped_inactive_cleaned' "
    "ELSE 'stopped_cleaned' END "
    "WHERE id = ?1 AND session_id IS ?4 AND status IN ('stopped', 'stopped_inactive')";
// Fills in a failed row's texts and completes it; the id and session come last here (?5, ?6), and
// a row in any other status is left as it is.
constexpr std::string_view COMPLETE_FAILED =
    "UPDATE transcripts SET raw_text = ?1, final_text = ?2, language = ?3, word_count = ?4, "
    "status = 'complete', error = NULL WHERE id = ?5 AND session_id IS ?6 AND status = 'failed'";
constexpr std::string_view SELECT_FOR_DELETE =
    "SELECT audio_path, session_id FROM transcripts WHERE id = ?1";
// delete_transcript removes the parts before their transcript, both inside its one transaction.
constexpr std::string_view DELETE_PARTS = "DELETE FROM transcript_parts WHERE transcript_id = ?1";
constexpr std::string_view DELETE_TRANSCRIPT = "DELETE FROM transcripts WHERE id = ?1";
// One row per session: queuing a session again replaces its email and time instead of adding a
// row, which also moves it in the created_at order.
constexpr std::string_view QUEUE_DELETION =
    "INSERT INTO pending_transcription_deletions (session_id, user_email, created_at) "
    "VALUES (?1, ?2, ?3) ON CONFLICT(session_id) DO UPDATE SET "
    "user_email = excluded.user_email, created_at = excluded.created_at";
// Oldest queued first.
constexpr std::string_view SELECT_DELETIONS =
    "SELECT session_id, user_email FROM pending_transcription_deletions ORDER BY created_at";
constexpr std::string_view COMPLETE_DELETION =
    "DELETE FROM pending_transcription_deletions WHERE session_id = ?1";

// The Unicode word count, narrowed to int32_t for the word_count column and the stats.
int32_t word_count(std::string_view text) {
  return static_cast<int32_t>(text::unicode::word_count(text));
}

// The row as it was before an edit; the old texts and timestamp let the stats be corrected against
// the new text.
struct EditInputs {
  std::string raw_text;
  std::string final_text;
  int64_t timestamp = 0;
  int64_t stats_applied = 0;
};

// Column order follows SELECT_FOR_EDIT.
sqlite::Result<EditInputs> read_edit_inputs(const sqlite::Statement& row) {
  EditInputs inputs;
  inputs.raw_text = TRY(row.text_at(0));
  inputs.final_text = TRY(row.text_at(1));
  inputs.timestamp = TRY(row.int64_at(2));
  inputs.stats_applied = TRY(row.int64_at(3));
  return inputs;
}

// Both columns may be NULL: a row without audio or without a session.
sqlite::Result<Database::DeletedTranscript> read_deleted(const sqlite::Statement& row) {
  Database::DeletedTranscript deleted;
  deleted.audio_path = TRY(row.optional_text_at(0));
  deleted.session_id = TRY(row.optional_text_at(1));
  return deleted;
}

sqlite::Result<Database::PendingDeletion> read_pending(const sqlite::Statement& row) {
  Database::PendingDeletion pending;
  pending.session_id = TRY(row.text_at(0));
  pending.user_email = TRY(row.optional_text_at(1));
  return pending;
}

}  // namespace

// Reads the old row before storing the new text, so the correction sees the previous final text;
// returns false, changing nothing, when no row of that id (and, unless any_session, of that
// session) exists. Stats are corrected only for rows whose stats were applied.
DbResult<bool> Database::edit_final_text(sqlite3* connection,
                                         const models::TranscriptIdentity& identity,
                                         bool any_session, std::string_view final_text) {
  // All or nothing: the operation is one transaction (with_connection).
  auto select = TRY(statements::prepare(connection, SELECT_FOR_EDIT, identity.id, any_session,
                                        identity.session_id));
  const auto inputs = TRY(select.first<EditInputs>(read_edit_inputs));
  if (inputs) {
    TRY_VOID(execute(connection, STORE_EDIT, identity.id, final_text, word_count(final_text)));
    if (inputs->stats_applied != 0) {
      TRY_VOID(correct_stats_after_edit(connection, inputs->raw_text, inputs->final_text,
                                        final_text, inputs->timestamp));
    }
  }
  return inputs.has_value();
}

DbResult<TranscriptRecord> Database::update_transcript_text(int64_t transcript_id,
                                                            std::string_view final_text) {
  const bool edited = TRY(with_connection([&](sqlite3* connection) {
    return edit_final_text(connection, {.id = transcript_id, .session_id = std::nullopt},
                           /*any_session=*/true, final_text);
  }));
  // A missing id is reported as no_rows.
  if (!edited) return std::unexpected(DbError(sqlite::no_rows()));
  // Read after releasing the lock, so it may already see a later change.
  auto record = TRY(get_transcript(transcript_id));
  // The row may have been deleted in between, which also gives no_rows.
  if (!record) return std::unexpected(DbError(sqlite::no_rows()));
  return std::move(*record);
}

DbResult<std::optional<TranscriptRecord>> Database::update_identified_transcript_text(
    const models::TranscriptIdentity& identity, std::string_view final_text) {
  return with_connection([&](sqlite3* connection) -> DbResult<std::optional<TranscriptRecord>> {
    // The session must match; on no match the result is empty rather than an error, and the
    // re-read on the same connection sees this edit.
    if (!TRY(edit_final_text(connection, identity, /*any_session=*/false, final_text))) {
      return std::nullopt;
    }
    return get_transcript_from_connection(connection, identity.id);
  });
}

DbResult<void> Database::update_transcript_error(int64_t transcript_id, std::string_view error) {
  return with_connection([&](sqlite3* connection) -> DbResult<void> {
    // any_session is true, so the empty session argument is never compared.
    TRY_VOID(execute(connection, SET_ERROR, transcript_id, error, /*any_session=*/true,
                     std::optional<std::string>()));
    return {};
  });
}

DbResult<void> Database::update_transcript_error(const models::TranscriptIdentity& identity,
                                                 std::string_view error) {
  return with_connection([&](sqlite3* connection) -> DbResult<void> {
    // A row of another session is left unchanged and the call still succeeds.
    TRY_VOID(execute(connection, SET_ERROR, identity.id, error, /*any_session=*/false,
                     identity.session_id));
    return {};
  });
}

DbResult<TranscriptRecord> Database::save_stopped_recording(int64_t transcript_id,
                                                            double duration_secs,
                                                            std::string_view audio_path) {
  return with_connection([&](sqlite3* connection) -> DbResult<TranscriptRecord> {
    // If stats were already applied the update matches nothing, and the row is returned as it
    // stands.
    TRY_VOID(execute(connection, SAVE_STOPPED, transcript_id, duration_secs, audio_path));
    return get_transcript_from_connection(connection, transcript_id);
  });
}

DbResult<TranscriptRecord> Database::save_inactive_stopped_recording(int64_t transcript_id,
                                                                     double duration_secs,
                                                                     std::string_view audio_path) {
  return with_connection([&](sqlite3* connection) -> DbResult<TranscriptRecord> {
    // Same guard as save_stopped_recording; the stored error is INACTIVITY_STOP_ERROR.
    TRY_VOID(execute(connection, SAVE_INACTIVE_STOPPED, transcript_id, duration_secs, audio_path,
                     INACTIVITY_STOP_ERROR));
    return get_transcript_from_connection(connection, transcript_id);
  });
}

DbResult<std::optional<TranscriptRecord>> Database::save_stopped_cleanup(
    const models::TranscriptIdentity& identity, std::string_view final_text) {
  // Counted before the connection is taken, as in complete_failed_transcript.
  const int32_t words = word_count(final_text);
  return with_connection([&](sqlite3* connection) -> DbResult<std::optional<TranscriptRecord>> {
    TRY_VOID(execute(connection, SAVE_STOPPED_CLEANUP, identity.id, final_text, words,
                     identity.session_id));
    // Looked up whether or not the update matched, so a row in another status comes back
    // unchanged.
    return find_transcript_from_connection(connection, identity);
  });
}

DbResult<TranscriptRecord> Database::complete_failed_transcript(
    const models::TranscriptIdentity& identity, std::string_view raw_text,
    std::string_view final_text, const std::optional<std::string>& language,
    Translated translated) {
  const int32_t words = word_count(final_text);
  return with_connection([&](sqlite3* connection) -> DbResult<TranscriptRecord> {
    // The affected-row count tells whether a failed row of that id and session was completed; zero
    // gives no_rows and applies no stats.
    const int64_t completed =
        TRY(statements::execute_counting(connection, COMPLETE_FAILED, raw_text, final_text,
                                         language, words, identity.id, identity.session_id));
    if (completed == 0) return std::unexpected(DbError(sqlite::no_rows()));
    // Read back for its duration, which apply_dictation_stats needs and the update does not set;
    // the stats are applied in the same transaction.
    auto record = TRY(get_transcript_from_connection(connection, identity.id));
    TRY_VOID(apply_dictation_stats(connection, {.raw_text = raw_text,
                                                .final_text = final_text,
                                                .word_count = words,
                                                .language = language,
                                                .duration_secs = record.duration_secs,
                                                .translated = translated}));
    return record;
  });
}

DbResult<Database::Deletion> Database::delete_transcript(
    const models::TranscriptIdentity& identity) {
  return with_connection([&](sqlite3* connection) -> DbResult<Deletion> {
    auto found = TRY(statements::query_first<DeletedTranscript>(connection, SELECT_FOR_DELETE,
                                                                read_deleted, identity.id));
    // Missing and Another delete nothing; sessions compare as optionals, so two missing sessions
    // count as the same.
    if (!found) return Deletion{.match = RowMatch::Missing, .deleted = {}};
    if (found->session_id != identity.session_id) {
      return Deletion{.match = RowMatch::Another, .deleted = {}};
    }
    // The folder this history lives in, not the signed-in account's: an account switch that waits
    // for a dictation to end leaves the earlier account's history open meanwhile.
    found->data_root = path_.parent_path();
    // A row that waits for its text has no audio path yet, but its recording is in its session's
    // folder all the same. Marked before the row goes, so that nothing ever finds that folder
    // unnamed and sends it again, whatever happens from here on.
    if (found->session_id) {
      (void)recordings::mark_discarded(found->data_root, *found->session_id);
    }
    // Parts first, then the transcript; the caller gets the audio path, session and data root of
    // what was removed.
    TRY_VOID(execute(connection, DELETE_PARTS, identity.id));
    TRY_VOID(execute(connection, DELETE_TRANSCRIPT, identity.id));
    return Deletion{.match = RowMatch::Same, .deleted = std::move(*found)};
  });
}

DbResult<void> Database::queue_transcription_deletion(
    std::string_view session_id, const std::optional<std::string>& user_email) {
  // The time is taken before the connection is acquired.
  const int64_t now = now_unix_seconds();
  return with_connection([&](sqlite3* connection) -> DbResult<void> {
    TRY_VOID(execute(connection, QUEUE_DELETION, session_id, user_email, now));
    return {};
  });
}

DbResult<std::vector<Database::PendingDeletion>> Database::pending_transcription_deletions() {
  return with_connection([&](sqlite3* connection) -> DbResult<std::vector<PendingDeletion>> {
    // Oldest first, as SELECT_DELETIONS orders them.
    return TRY(statements::query_all<PendingDeletion>(connection, SELECT_DELETIONS, read_pending));
  });
}

DbResult<void> Database::complete_transcription_deletion(std::string_view session_id) {
  return with_connection([&](sqlite3* connection) -> DbResult<void> {
    // Completing a session that is not queued matches no row.
    TRY_VOID(execute(connection, COMPLETE_DELETION, session_id));
    return {};
  });
}

}  // namespace tarnwick::storage::db
