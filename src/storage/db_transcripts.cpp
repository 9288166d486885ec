// Reads of the history: one transcript, the newest, a page, the count, and the text search.

#include <string>

#include "base/try.h"
#include "storage/db.h"
#include "text/unicode.h"

namespace tarnwick::storage::db {

namespace {

using models::TranscriptRecord;

// The column order is the one row_to_transcript reads by index 0 to 11; the macros are joined by
// literal concatenation into the constexpr queries and undefined after them.
#define TRANSCRIPT_COLUMNS                                                                 \
  "id, raw_text, final_text, timestamp, duration_secs, language, word_count, audio_path, " \
  "audio_saved, status, error, session_id"
// Newest first, with id breaking ties between equal timestamps, so LIMIT/OFFSET pages neither
// repeat nor skip rows.
#define HISTORY_ORDER "ORDER BY timestamp DESC, id DESC"
// Matches the lowercased final text against like_pattern's output, whose backslashes escape the
// literal %, _ and \.
#define SEARCH_CONDITION "WHERE unicode_lower(final_text) LIKE ?1 ESCAPE '\\'"

constexpr std::string_view SELECT_BY_ID =
    "SELECT " TRANSCRIPT_COLUMNS " FROM transcripts WHERE id = ?1";
// IS rather than = lets a null bound session_id match a row whose session_id is null.
constexpr std::string_view SELECT_BY_IDENTITY =
    "SELECT " TRANSCRIPT_COLUMNS " FROM transcripts WHERE id = ?1 AND session_id IS ?2";
constexpr std::string_view SELECT_PAGE =
    "SELECT " TRANSCRIPT_COLUMNS " FROM transcripts " HISTORY_ORDER " LIMIT ?1 OFFSET ?2";
constexpr std::string_view SELECT_LAST =
    "SELECT " TRANSCRIPT_COLUMNS " FROM transcripts " HISTORY_ORDER " LIMIT 1";
constexpr std::string_view SELECT_MATCHES =
    "SELECT " TRANSCRIPT_COLUMNS " FROM transcripts\n  " SEARCH_CONDITION "\n  " HISTORY_ORDER
    " LIMIT ?2 OFFSET ?3";
// The third column is 1 for a transcript whose status is 'complete' and 0 otherwise.
constexpr std::string_view SELECT_NAMED_SESSIONS =
    "SELECT session_id, id, status = 'complete' FROM transcripts WHERE session_id IS NOT NULL "
    "ORDER BY id";
constexpr std::string_view COUNT_ALL = "SELECT COUNT(*) FROM transcripts";
constexpr std::string_view COUNT_MATCHES = "SELECT COUNT(*) FROM transcripts\n  " SEARCH_CONDITION;

#undef TRANSCRIPT_COLUMNS
#undef HISTORY_ORDER
#undef SEARCH_CONDITION

sqlite::Result<int64_t> read_count(const sqlite::Statement& row) { return row.int64_at(0); }

}  // namespace

// audio_saved is stored as an integer and any nonzero value reads as true; language, audio_path,
// error and session_id are read as optional.
sqlite::Result<TranscriptRecord> Database::row_to_transcript(const sqlite::Statement& row) {
  TranscriptRecord record;
  record.id = TRY(row.int64_at(0));
  record.raw_text = TRY(row.text_at(1));
  record.final_text = TRY(row.text_at(2));
  record.timestamp = TRY(row.int64_at(3));
  record.duration_secs = TRY(row.double_at(4));
  record.language = TRY(row.optional_text_at(5));
  record.word_count = TRY(row.int32_at(6));
  record.audio_path = TRY(row.optional_text_at(7));
  record.audio_saved = TRY(row.int32_at(8)) != 0;
  record.status = TRY(row.text_at(9));
  record.error = TRY(row.optional_text_at(10));
  record.session_id = TRY(row.optional_text_at(11));
  return record;
}

// Uses one where get_transcript uses first, which gives an empty optional for a missing id.
DbResult<TranscriptRecord> Database::get_transcript_from_connection(sqlite3* connection,
                                                                    int64_t id) {
  auto statement = TRY(sqlite::Statement::prepare(connection, SELECT_BY_ID));
  TRY_VOID(statement.bind(1, id));
  return TRY(statement.one<TranscriptRecord>(row_to_transcript));
}

DbResult<std::optional<TranscriptRecord>> Database::get_transcript(int64_t id) {
  return with_connection([id](sqlite3* connection) -> DbResult<std::optional<TranscriptRecord>> {
    auto statement = TRY(sqlite::Statement::prepare(connection, SELECT_BY_ID));
    TRY_VOID(statement.bind(1, id));
    return TRY(statement.first<TranscriptRecord>(row_to_transcript));
  });
}

// The record is returned only when both the id and the session match.
DbResult<std::optional<TranscriptRecord>> Database::find_transcript_from_connection(
    sqlite3* connection, const models::TranscriptIdentity& identity) {
  auto statement = TRY(sqlite::Statement::prepare(connection, SELECT_BY_IDENTITY));
  TRY_VOID(statement.bind(1, identity.id));
  TRY_VOID(statement.bind(2, identity.session_id));
  return TRY(statement.first<TranscriptRecord>(row_to_transcript));
}

DbResult<std::optional<TranscriptRecord>> Database::find_transcript(
    const models::TranscriptIdentity& identity) {
  return with_connection(
      [&](sqlite3* connection) { return find_transcript_from_connection(connection, identity); });
}

// Pages follow HISTORY_ORDER, so offset 0 starts at the newest transcript.
DbResult<std::vector<TranscriptRecord>> Database::get_transcript_history(int64_t limit,
                                                                         int64_t offset) {
  return with_connection([=](sqlite3* connection) -> DbResult<std::vector<TranscriptRecord>> {
    auto statement = TRY(sqlite::Statement::prepare(connection, SELECT_PAGE));
    TRY_VOID(statement.bind(1, limit));
    TRY_VOID(statement.bind(2, offset));
    return TRY(statement.all<TranscriptRecord>(row_to_transcript));
  });
}

DbResult<std::optional<TranscriptRecord>> Database::get_last_transcript() {
  return with_connection([](sqlite3* connection) -> DbResult<std::optional<TranscriptRecord>> {
    auto statement = TRY(sqlite::Statement::prepare(connection, SELECT_LAST));
    return TRY(statement.first<TranscriptRecord>(row_to_transcript));
  });
}

DbResult<int64_t> Database::count_transcripts() {
  return with_connection([](sqlite3* connection) -> DbResult<int64_t> {
    auto statement = TRY(sqlite::Statement::prepare(connection, COUNT_ALL));
    return TRY(statement.one<int64_t>(read_count));
  });
}

// Lists only transcripts with a session_id, in id order.
DbResult<std::vector<models::NamedRecordingSession>> Database::named_recording_sessions() {
  return with_connection(
      [](sqlite3* connection) -> DbResult<std::vector<models::NamedRecordingSession>> {
        auto statement = TRY(sqlite::Statement::prepare(connection, SELECT_NAMED_SESSIONS));
        return TRY(statement.all<models::NamedRecordingSession>(
            [](const sqlite::Statement& row) -> sqlite::Result<models::NamedRecordingSession> {
              return models::NamedRecordingSession{.session_id = TRY(row.text_at(0)),
                                                   .transcript_id = TRY(row.int64_at(1)),
                                                   .text_stored = TRY(row.int64_at(2)) != 0};
            }));
      });
}

// E.g. "  50%_Off " is trimmed and lowered to "50%_off" and becomes "%50\%\_off%"; working byte by
// byte is sound for UTF-8 because these three ASCII bytes never occur inside a multi-byte
// character. A query that is blank after trimming gives none.
std::optional<std::string> Database::like_pattern(std::string_view query) {
  const std::string lower = text::unicode::to_lower(text::unicode::trim(query));
  if (lower.empty()) return std::nullopt;
  std::string pattern = "%";
  for (const char c : lower) {
    if (c == '%' || c == '_' || c == '\\') pattern.push_back('\\');
    pattern.push_back(c);
  }
  pattern.push_back('%');
  return pattern;
}

DbResult<std::vector<TranscriptRecord>> Database::search_transcripts(std::string_view query,
                                                                     int64_t limit,
                                                                     int64_t offset) {
  const auto pattern = like_pattern(query);
  // A blank query is no filter, so the search shows the plain history page.
  if (!pattern) return get_transcript_history(limit, offset);
  return with_connection([&](sqlite3* connection) -> DbResult<std::vector<TranscriptRecord>> {
    auto statement = TRY(sqlite::Statement::prepare(connection, SELECT_MATCHES));
    TRY_VOID(statement.bind(1, std::string_view(*pattern)));
    TRY_VOID(statement.bind(2, limit));
    TRY_VOID(statement.bind(3, offset));
    return TRY(statement.all<TranscriptRecord>(row_to_transcript));
  });
}

DbResult<int64_t> Database::count_transcript_matches(std::string_view query) {
  const auto pattern = like_pattern(query);
  // Takes the same blank-query fallback as search_transcripts, so the count agrees with the pages
  // it shows.
  if (!pattern) return count_transcripts();
  return with_connection([&](sqlite3* connection) -> DbResult<int64_t> {
    auto statement = TRY(sqlite::Statement::prepare(connection, COUNT_MATCHES));
    TRY_VOID(statement.bind(1, std::string_view(*pattern)));
    return TRY(statement.one<int64_t>(read_count));
  });
}

}  // namespace tarnwick::storage::db
