// The lifecycle of a streaming transcript: its row and its parts are created, moved through
// their status words, stitched into one text, stopped, finished and finalised once.

#include <span>
#include <string>

#include "base/try.h"
#include "storage/db.h"
#include "storage/db_parts_in_text.h"
#include "storage/db_statements.h"
#include "text/join.h"
#include "text/unicode.h"

namespace tarnwick::storage::db {

namespace {

using models::TranscriptRecord;
using statements::execute;
using statements::query_int64;

// A new row is empty apart from its timestamp (?1) and session (?2), in status 'recording' with
// stats_applied 0, so finalising counts its statistics later exactly once.
constexpr std::string_view INSERT_TRANSCRIPT =
    "INSERT INTO transcripts (raw_text, final_text, timestamp, duration_secs, word_count, "
    "audio_saved, status, session_id, stats_applied) "
    "VALUES ('', '', ?1, 0, 0, 0, 'recording', ?2, 0)";
// Adding a sequence again replaces only its audio, duration, checksum and speech status; its
// status, raw text and clean-up columns stay as they were until a later complete, skip or fail.
constexpr std::string_view UPSERT_PART =
    "INSERT INTO transcript_parts (transcript_id, sequence, audio_path, duration_secs, checksum, "
    "speech_status) VALUES (?1, ?2, ?3, ?4, ?5, ?6) "
    "ON CONFLICT(transcript_id, sequence) DO UPDATE SET audio_path = excluded.audio_path, "
    "duration_secs = excluded.duration_secs, checksum = excluded.checksum, "
    "speech_status = excluded.speech_status";
// The total is recomputed from every part rather than added to, so a replaced part is not counted
// twice, and COALESCE gives 0 when no part exists. Example: parts of 4.0 and 5.5 seconds give 9.5;
// replacing the 5.5-second part with one of 6.0 gives 10.0.
constexpr std::string_view SUM_DURATION =
    "UPDATE transcripts SET duration_secs = (SELECT COALESCE(SUM(duration_secs), 0) "
    "FROM transcript_parts WHERE transcript_id = ?1) WHERE id = ?1";
// A part already complete is not moved back to transcribing, so a late or repeated start cannot
// undo its text.
constexpr std::string_view PART_PROCESSING =
    "UPDATE transcript_parts SET status = 'transcribing', error = NULL "
    "WHERE transcript_id = ?1 AND sequence = ?2 AND status != 'complete'";
// No status guard: a part completes from any status, and the text given replaces any earlier one.
constexpr std::string_view PART_COMPLETE =
    "UPDATE transcript_parts SET status = 'complete', raw_text = ?3, language = ?4, error = NULL "
    "WHERE transcript_id = ?1 AND sequence = ?2";
// An empty raw text, so the part adds nothing when the parts are stitched together.
constexpr std::string_view PART_SKIPPED =
    "UPDATE transcript_parts SET status = 'skipped_silence', raw_text = '', error = NULL "
    "WHERE transcript_id = ?1 AND sequence = ?2";
// The pair row, and the part's own row, which holds the state when the part is a section alone.
constexpr std::string_view RESET_SECTION_CLEANUP =
    "UPDATE transcript_parts SET cleanup_status = 'pending', cleaned_text = '', "
    "cleanup_error = NULL WHERE transcript_id = ?1 AND sequence IN (?2, ?3)";
// The part's earlier raw text is kept; only status and error change.
constexpr std::string_view PART_FAILED =
    "UPDATE transcript_parts SET status = 'failed', error = ?3 "
    "WHERE transcript_id = ?1 AND sequence = ?2";
// Only the error is set; the transcript's status is left for the stop, finish or hold steps.
constexpr std::string_view TRANSCRIPT_ERROR_UNLESS_COMPLETE =
    "UPDATE transcripts SET error = ?2 WHERE id = ?1 AND status != 'complete'";
constexpr std::string_view TRANSCRIPT_PROCESSING =
    "UPDATE transcripts SET status = 'transcribing', error = NULL "
    "WHERE id = ?1 AND status != 'complete'";
// A complete transcript and one stopped for inactivity keep their status.
constexpr std::string_view TRANSCRIPT_STOPPING =
    "UPDATE transcripts SET status = 'stopped' "
    "WHERE id = ?1 AND status NOT IN ('complete', 'stopped_inactive')";
// Only parts cut off mid-transcription go back; complete, failed and skipped parts keep their
// status and text.
constexpr std::string_view PARTS_BACK_TO_RECORDED =
    "UPDATE transcript_parts SET status = 'recorded', error = NULL "
    "WHERE transcript_id = ?1 AND status = 'transcribing'";
// Both CASE expressions read the status the row had before this update, so a stopped_inactive row
// keeps its status and its error, while any other row becomes stopped with its error cleared.
constexpr std::string_view TRANSCRIPT_STOPPED =
    "UPDATE transcripts SET "
    "status = CASE WHEN status = 'stopped_inactive' THEN status ELSE 'stopped' END, "
    "final_text = ?2, word_count = ?3, "
    "error = CASE WHEN status = 'stopped_inactive' THEN error ELSE NULL END WHERE id = ?1";
constexpr std::string_view COUNT_PARTS =
    "SELECT COUNT(*) FROM transcript_parts WHERE transcript_id = ?1";
constexpr std::string_view COUNT_PARTS_NOT_DONE =
    "SELECT COUNT(*) FROM transcript_parts WHERE transcript_id = ?1 "
    "AND status NOT IN ('complete', 'skipped_silence')";
// Sets the status with no guard on the current one and leaves the error as it was.
constexpr std::string_view TRANSCRIPT_NEEDS_ATTENTION =
    "UPDATE transcripts SET status = 'needs_attention' WHERE id = ?1";
constexpr std::string_view TRANSCRIPT_HELD =
    "UPDATE transcripts SET status = 'needs_attention', error = ?2 "
    "WHERE id = ?1 AND status != 'complete'";
constexpr std::string_view SELECT_RAW_TEXT = "SELECT raw_text FROM transcripts WHERE id = ?1";
constexpr std::string_view TRANSCRIPT_NO_SPEECH =
    "UPDATE transcripts SET status = 'no_speech', error = NULL WHERE id = ?1";
constexpr std::string_view TRANSCRIPT_CLEANING =
    "UPDATE transcripts SET status = 'cleaning', error = NULL WHERE id = ?1";
constexpr std::string_view SELECT_FOR_FINALIZE =
    "SELECT raw_text, duration_secs, language, stats_applied FROM transcripts WHERE id = ?1";
// The stats_applied = 0 condition, together with setting it to 1 in the same statement, makes a
// second finalise change nothing.
constexpr std::string_view STORE_FINAL_TEXT =
    "UPDATE transcripts SET final_text = ?2, word_count = ?3, status = 'complete', error = NULL, "
    "stats_applied = 1 WHERE id = ?1 AND stats_applied = 0";
// A row left "cleaning" lost its final step with the process (or the step failed): it is taken
// up like one cut off while transcribing.
constexpr std::string_view TRANSCRIPTS_INTERRUPTED =
    "UPDATE transcripts SET status = 'needs_attention', error = ?1 "
    "WHERE session_id IS NOT NULL AND status IN ('recording', 'transcribing', 'cleaning')";
// Applies to the parts of every transcript, not only those of the rows marked by
// TRANSCRIPTS_INTERRUPTED.
constexpr std::string_view PARTS_INTERRUPTED =
    "UPDATE transcript_parts SET status = 'failed' WHERE status = 'transcribing'";
// Oldest first; a row left 'cleaning' shows up here only once TRANSCRIPTS_INTERRUPTED has turned
// it into needs_attention.
constexpr std::string_view SELECT_UNFINISHED =
    "SELECT id FROM transcripts WHERE session_id IS NOT NULL "
    "AND status IN ('recording', 'transcribing', 'needs_attention') ORDER BY timestamp";
constexpr std::string_view SELECT_SESSION_ID = "SELECT session_id FROM transcripts WHERE id = ?1";
constexpr std::string_view HAS_SKIPPED_PART =
    "SELECT EXISTS(SELECT 1 FROM transcript_parts WHERE transcript_id = ?1 "
    "AND status = 'skipped_silence')";
constexpr std::string_view SET_AUDIO =
    "UPDATE transcripts SET audio_path = ?2, audio_saved = ?3 WHERE id = ?1";
constexpr std::string_view DELETE_PARTS = "DELETE FROM transcript_parts WHERE transcript_id = ?1";
// A transcript whose statistics were counted is not deleted, while DELETE_PARTS removes its parts
// regardless.
constexpr std::string_view DELETE_UNCOUNTED_TRANSCRIPT =
    "DELETE FROM transcripts WHERE id = ?1 AND stats_applied = 0";
constexpr std::string_view SELECT_PARTS_FOR_TEXT =
    "SELECT sequence, status, raw_text, language FROM transcript_parts "
    "WHERE transcript_id = ?1 ORDER BY sequence";
// Both texts get the stitched text; final_text is replaced later when the transcript stops or is
// finalised. A language already on the transcript is kept, and ?4 only fills a NULL.
constexpr std::string_view STORE_REASSEMBLED =
    "UPDATE transcripts SET raw_text = ?2, final_text = ?2, word_count = ?3, "
    "language = COALESCE(language, ?4) WHERE id = ?1";

// Narrows the library's count to the int32_t that is bound for word_count.
int32_t word_count(std::string_view text) {
  return static_cast<int32_t>(text::unicode::word_count(text));
}

struct PartText {
  int32_t sequence = 0;
  std::string status;
  std::string raw_text;
  std::optional<std::string> language;
};

// Column order follows SELECT_PARTS_FOR_TEXT: sequence, status, raw_text, then language, which may
// be NULL.
sqlite::Result<PartText> read_part_text(const sqlite::Statement& row) {
  PartText part;
  part.sequence = TRY(row.int32_at(0));
  part.status = TRY(row.text_at(1));
  part.raw_text = TRY(row.text_at(2));
  part.language = TRY(row.optional_text_at(3));
  return part;
}

struct FinalizeInputs {
  std::string raw_text;
  double duration_secs = 0;
  std::optional<std::string> language;
  int64_t stats_applied = 0;
};

// Columns in SELECT_FOR_FINALIZE order; raw_text is the stitched text the statistics compare
// against.
sqlite::Result<FinalizeInputs> read_finalize_inputs(const sqlite::Statement& row) {
  FinalizeInputs inputs;
  inputs.raw_text = TRY(row.text_at(0));
  inputs.duration_secs = TRY(row.double_at(1));
  inputs.language = TRY(row.optional_text_at(2));
  inputs.stats_applied = TRY(row.int64_at(3));
  return inputs;
}

// Single-column reader for streaming_session_id, where a NULL column gives nullopt.
sqlite::Result<std::optional<std::string>> read_optional_text(const sqlite::Statement& row) {
  return row.optional_text_at(0);
}

// The first two steps shared by completing and skipping a part, then the re-stitch and read back.
DbResult<TranscriptRecord> settle_part(sqlite3* connection, int64_t transcript_id,
                                       int32_t sequence) {
  // A clean-up made from the part's earlier text must not stand for its new one.
  TRY_VOID(execute(connection, RESET_SECTION_CLEANUP, transcript_id, sequence,
                   parts_in_text::pair_row(sequence)));
  // Runs after the caller has updated the part on the same connection, so the stitched text and
  // the returned record already include that part.
  TRY_VOID(Database::reassemble_streaming_transcript(connection, transcript_id));
  return Database::get_transcript_from_connection(connection, transcript_id);
}

}  // namespace

// Reads every part in sequence order but joins only the leading count that
// parts_in_text::leading_done gives, so parts beyond that count add nothing to the transcript's
// text or language.
DbResult<void> Database::reassemble_streaming_transcript(sqlite3* connection,
                                                         int64_t transcript_id) {
  const auto parts = TRY(statements::query_all<PartText>(connection, SELECT_PARTS_FOR_TEXT,
                                                         read_part_text, transcript_id));

  text::TextJoiner joined;
  std::optional<std::string> language;
  const auto in_text = parts_in_text::leading_done(std::span<const PartText>(parts));
  for (const auto& part : std::span<const PartText>(parts).first(in_text)) {
    joined.append(part.raw_text);
    // The first joined part that has a language gives it; later parts do not change it.
    if (!language) language = part.language;
  }
  const std::string text = std::move(joined).text();
  TRY_VOID(execute(connection, STORE_REASSEMBLED, transcript_id, std::string_view(text),
                   word_count(text), language));
  return {};
}

DbResult<TranscriptRecord> Database::create_streaming_transcript(std::string_view session_id) {
  // Taken once, so the stored row and the returned record carry the same timestamp.
  const int64_t now = now_unix_seconds();
  return with_connection([&](sqlite3* connection) -> DbResult<TranscriptRecord> {
    TRY_VOID(execute(connection, INSERT_TRANSCRIPT, now, session_id));
    TranscriptRecord record;
    // last_insert_rowid is per connection, so it is read on the connection that made the insert.
    // The record is built here rather than read back, and its other fields keep their defaults.
    record.id = TRY(query_int64(connection, "SELECT last_insert_rowid()"));
    record.timestamp = now;
    record.status = "recording";
    record.session_id = std::string(session_id);
    return record;
  });
}

DbResult<void> Database::add_transcript_part(int64_t transcript_id, int32_t sequence,
                                             std::string_view audio_path, double duration_secs,
                                             std::string_view checksum,
                                             std::string_view speech_status) {
  return with_connection([&](sqlite3* connection) -> DbResult<void> {
    TRY_VOID(execute(connection, UPSERT_PART, transcript_id, sequence, audio_path, duration_secs,
                     checksum, speech_status));
    // Run after every upsert so the transcript's duration matches the sum of its parts, including
    // a replaced one.
    TRY_VOID(execute(connection, SUM_DURATION, transcript_id));
    return {};
  });
}

DbResult<void> Database::mark_transcript_part_processing(int64_t transcript_id, int32_t sequence) {
  return with_connection([&](sqlite3* connection) -> DbResult<void> {
    TRY_VOID(execute(connection, PART_PROCESSING, transcript_id, sequence));
    return {};
  });
}

DbResult<TranscriptRecord> Database::complete_transcript_part(
    int64_t transcript_id, int32_t sequence, std::string_view raw_text,
    const std::optional<std::string>& language) {
  return with_connection([&](sqlite3* connection) -> DbResult<TranscriptRecord> {
    // The part's text is stored before settle_part stitches the transcript from it.
    TRY_VOID(execute(connection, PART_COMPLETE, transcript_id, sequence, raw_text, language));
    return settle_part(connection, transcript_id, sequence);
  });
}

DbResult<TranscriptRecord> Database::skip_silent_transcript_part(int64_t transcript_id,
                                                                 int32_t sequence) {
  return with_connection([&](sqlite3* connection) -> DbResult<TranscriptRecord> {
    TRY_VOID(execute(connection, PART_SKIPPED, transcript_id, sequence));
    return settle_part(connection, transcript_id, sequence);
  });
}

DbResult<void> Database::fail_transcript_part(int64_t transcript_id, int32_t sequence,
                                              std::string_view error) {
  return with_connection([&](sqlite3* connection) -> DbResult<void> {
    TRY_VOID(execute(connection, PART_FAILED, transcript_id, sequence, error));
    // The transcript records the part's message unless it is already complete; its status does not
    // change.
    TRY_VOID(execute(connection, TRANSCRIPT_ERROR_UNLESS_COMPLETE, transcript_id, error));
    return {};
  });
}

DbResult<void> Database::mark_streaming_transcript_processing(int64_t transcript_id) {
  return with_connection([&](sqlite3* connection) -> DbResult<void> {
    TRY_VOID(execute(connection, TRANSCRIPT_PROCESSING, transcript_id));
    return {};
  });
}

DbResult<void> Database::mark_streaming_transcript_stopping(int64_t transcript_id) {
  return with_connection([&](sqlite3* connection) -> DbResult<void> {
    TRY_VOID(execute(connection, TRANSCRIPT_STOPPING, transcript_id));
    return {};
  });
}

DbResult<TranscriptRecord> Database::stop_streaming_transcript(int64_t transcript_id) {
  return with_connection([&](sqlite3* connection) -> DbResult<TranscriptRecord> {
    // Parts still in 'transcribing' go back to 'recorded' before the raw text is stitched from the
    // parts that are in text.
    TRY_VOID(execute(connection, PARTS_BACK_TO_RECORDED, transcript_id));
    TRY_VOID(reassemble_streaming_transcript(connection, transcript_id));
    // final_text comes from the clean-up sections, each one's cleaned text where it has one and
    // its raw text otherwise, while raw_text keeps the stitched parts.
    const auto sections =
        TRY(streaming_cleanup_sections_from_connection(connection, transcript_id));
    text::TextJoiner joined;
    // A section cleaned to nothing stays empty: its raw text does not come back in its place.
    for (const auto& section : sections)
      joined.append(section.cleaned_text.value_or(section.raw_text));
    const std::string text = std::move(joined).text();
    TRY_VOID(execute(connection, TRANSCRIPT_STOPPED, transcript_id, std::string_view(text),
                     word_count(text)));
    return get_transcript_from_connection(connection, transcript_id);
  });
}

DbResult<TranscriptRecord> Database::finish_streaming_transcript(int64_t transcript_id) {
  return with_connection([&](sqlite3* connection) -> DbResult<TranscriptRecord> {
    // A transcript with no parts, or with any part neither complete nor skipped, goes to
    // needs_attention without stitching. Example: three parts with one failed give total 3 and
    // not_done 1.
    const int64_t total = TRY(query_int64(connection, COUNT_PARTS, transcript_id));
    const int64_t not_done = TRY(query_int64(connection, COUNT_PARTS_NOT_DONE, transcript_id));
    if (total == 0 || not_done > 0) {
      TRY_VOID(execute(connection, TRANSCRIPT_NEEDS_ATTENTION, transcript_id));
      return get_transcript_from_connection(connection, transcript_id);
    }
    TRY_VOID(reassemble_streaming_transcript(connection, transcript_id));
    const auto raw_text = TRY(statements::query_one<std::string>(
        connection, SELECT_RAW_TEXT, [](const sqlite::Statement& row) { return row.text_at(0); },
        transcript_id));
    // Text of only white space, as when every part was skipped as silence, ends as no_speech; any
    // other text goes on to cleaning.
    const bool blank = text::unicode::trim(raw_text).empty();
    TRY_VOID(
        execute(connection, blank ? TRANSCRIPT_NO_SPEECH : TRANSCRIPT_CLEANING, transcript_id));
    return get_transcript_from_connection(connection, transcript_id);
  });
}

DbResult<TranscriptRecord> Database::finalize_streaming_transcript_text(
    int64_t transcript_id, std::string_view final_text, Translated translated,
    std::optional<uint32_t> retention_days, const std::optional<std::filesystem::path>& data_root) {
  // Taken before the connection is used and passed to the age-based trim.
  const int64_t now = now_unix_seconds();
  return with_connection([&](sqlite3* connection) -> DbResult<TranscriptRecord> {
    const auto inputs = TRY(statements::query_one<FinalizeInputs>(
        connection, SELECT_FOR_FINALIZE, read_finalize_inputs, transcript_id));
    // Already finalised: the record is returned as stored, and the given text, statistics and
    // trims are not applied again.
    if (inputs.stats_applied != 0) {
      return get_transcript_from_connection(connection, transcript_id);
    }

    const int32_t words = word_count(final_text);
    TRY_VOID(execute(connection, STORE_FINAL_TEXT, transcript_id, final_text, words));
    // The statistics compare the raw text read before the update with the new final text, and use
    // the final text's word count.
    TRY_VOID(apply_dictation_stats(connection, {.raw_text = inputs.raw_text,
                                                .final_text = final_text,
                                                .word_count = words,
                                                .language = inputs.language,
                                                .duration_secs = inputs.duration_secs,
                                                .translated = translated}));
    // Trimming runs only after this transcript's final text and statistics are stored.
    TRY_VOID(trim_transcripts_by_age(connection, retention_days, now, data_root));
    TRY_VOID(trim_transcript_audio(connection, data_root));
    return get_transcript_from_connection(connection, transcript_id);
  });
}

DbResult<void> Database::mark_streaming_transcripts_interrupted() {
  return with_connection([&](sqlite3* connection) -> DbResult<void> {
    // Session transcripts left recording, transcribing or cleaning take INTERRUPTED_ERROR; then
    // every part still transcribing becomes failed, so finish_streaming_transcript on such a
    // transcript finds a part not done and sends it to needs_attention.
    TRY_VOID(execute(connection, TRANSCRIPTS_INTERRUPTED, INTERRUPTED_ERROR));
    TRY_VOID(execute(connection, PARTS_INTERRUPTED));
    return {};
  });
}

DbResult<std::vector<int64_t>> Database::unfinished_streaming_transcript_ids() {
  return with_connection([&](sqlite3* connection) -> DbResult<std::vector<int64_t>> {
    return TRY(
        statements::query_all<int64_t>(connection, SELECT_UNFINISHED, statements::read_int64));
  });
}

DbResult<std::optional<std::string>> Database::streaming_session_id(int64_t transcript_id) {
  return with_connection([&](sqlite3* connection) -> DbResult<std::optional<std::string>> {
    auto select = TRY(statements::prepare(connection, SELECT_SESSION_ID, transcript_id));
    // No row and a NULL column both mean "not a streaming transcript".
    const auto row = TRY(select.first<std::optional<std::string>>(read_optional_text));
    // value_or flattens a missing row and a NULL column into the same nullopt.
    return row.value_or(std::nullopt);
  });
}

DbResult<bool> Database::streaming_transcript_has_skipped_audio(int64_t transcript_id) {
  return with_connection([&](sqlite3* connection) -> DbResult<bool> {
    // EXISTS yields 0 or 1.
    return TRY(query_int64(connection, HAS_SKIPPED_PART, transcript_id)) != 0;
  });
}

DbResult<void> Database::set_streaming_transcript_audio(
    int64_t transcript_id, const std::optional<std::string>& audio_path) {
  return with_connection([&](sqlite3* connection) -> DbResult<void> {
    // audio_saved follows whether a path is given: nullopt clears the path and stores 0.
    TRY_VOID(execute(connection, SET_AUDIO, transcript_id, audio_path, audio_path.has_value()));
    return {};
  });
}

DbResult<models::TranscriptRecord> Database::hold_streaming_transcript(int64_t transcript_id,
                                                                       std::string_view error) {
  return with_connection([&](sqlite3* connection) -> DbResult<models::TranscriptRecord> {
    // A complete transcript is left unchanged and only read back.
    TRY_VOID(execute(connection, TRANSCRIPT_HELD, transcript_id, error));
    return get_transcript_from_connection(connection, transcript_id);
  });
}

DbResult<void> Database::delete_streaming_transcript(int64_t transcript_id) {
  return with_connection([&](sqlite3* connection) -> DbResult<void> {
    // Parts are deleted first and in every case; the transcript row goes only while its statistics
    // are uncounted, so a finalised transcript keeps its row without parts.
    TRY_VOID(execute(connection, DELETE_PARTS, transcript_id));
    TRY_VOID(execute(connection, DELETE_UNCOUNTED_TRANSCRIPT, transcript_id));
    return {};
  });
}

}  // namespace tarnwick::storage::db
