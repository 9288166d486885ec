// The schema of the history database and its upgrade. There is no version number: the presence
// of each table, index and column is the schema's only record, so every step is conditional and
// the upgrade runs on every open.

#include <algorithm>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "base/try.h"
#include "storage/db.h"

namespace tarnwick::storage::db {

namespace {

// Only the original columns of transcripts are created here; every later column comes from
// TRANSCRIPT_COLUMNS, so a new file and an old one reach the same shape by the same steps.
// daily_stats already has fixes and fillers here, so DAILY_COLUMNS finds nothing to add on a new
// file.
constexpr std::string_view CREATE_BASE_TABLES = R"sql(
CREATE TABLE IF NOT EXISTS transcripts (
  id INTEGER PRIMARY KEY AUTOINCREMENT,
  raw_text TEXT NOT NULL,
  final_text TEXT NOT NULL,
  timestamp INTEGER NOT NULL,
  duration_secs REAL NOT NULL,
  language TEXT,
  word_count INTEGER NOT NULL
);
CREATE TABLE IF NOT EXISTS monthly_stats (
  month TEXT PRIMARY KEY,
  words_dictated INTEGER NOT NULL DEFAULT 0,
  minutes_recorded REAL NOT NULL DEFAULT 0,
  dictation_count INTEGER NOT NULL DEFAULT 0,
  translations_used INTEGER NOT NULL DEFAULT 0,
  language_counts TEXT NOT NULL DEFAULT '{}'
);
CREATE TABLE IF NOT EXISTS daily_stats (
  day TEXT PRIMARY KEY,
  words INTEGER NOT NULL DEFAULT 0,
  dictations INTEGER NOT NULL DEFAULT 0,
  seconds REAL NOT NULL DEFAULT 0,
  fixes INTEGER NOT NULL DEFAULT 0,
  fillers INTEGER NOT NULL DEFAULT 0
);
)sql";

// Created with all of its later columns, so on a new file PART_COLUMNS adds nothing. Deleting a
// transcript deletes its parts through the cascade, and each sequence appears at most once per
// transcript.
constexpr std::string_view CREATE_PART_TABLES = R"sql(
CREATE TABLE IF NOT EXISTS transcript_parts (
  id INTEGER PRIMARY KEY AUTOINCREMENT,
  transcript_id INTEGER NOT NULL REFERENCES transcripts(id) ON DELETE CASCADE,
  sequence INTEGER NOT NULL,
  audio_path TEXT NOT NULL,
  duration_secs REAL NOT NULL,
  status TEXT NOT NULL DEFAULT 'recorded',
  raw_text TEXT NOT NULL DEFAULT '',
  language TEXT,
  checksum TEXT NOT NULL,
  speech_status TEXT NOT NULL DEFAULT 'unknown',
  cleaned_text TEXT NOT NULL DEFAULT '',
  cleanup_status TEXT NOT NULL DEFAULT 'pending',
  cleanup_error TEXT,
  error TEXT,
  UNIQUE(transcript_id, sequence)
);
CREATE INDEX IF NOT EXISTS idx_transcript_parts_parent ON transcript_parts(transcript_id, sequence);
CREATE TABLE IF NOT EXISTS pending_transcription_deletions (
  session_id TEXT PRIMARY KEY,
  user_email TEXT,
  created_at INTEGER NOT NULL
);
)sql";

// Its order matches the history's ORDER BY timestamp DESC, id DESC.
constexpr std::string_view CREATE_HISTORY_INDEX =
    "CREATE INDEX IF NOT EXISTS idx_transcripts_ts ON transcripts(timestamp DESC, id DESC);";

// A column that later versions added, with the statement that adds it.
struct AddedColumn {
  std::string_view name;
  std::string_view alter;
};

// Rows already present take each default when the column is added, so a transcript stored before
// `status` existed reads as 'complete', and one stored before `stats_applied` existed reads as 1.
// Every NOT NULL column here has a default, which SQLite requires for such an ALTER.
constexpr AddedColumn TRANSCRIPT_COLUMNS[] = {
    {"audio_path", "ALTER TABLE transcripts ADD COLUMN audio_path TEXT"},
    {"audio_saved", "ALTER TABLE transcripts ADD COLUMN audio_saved INTEGER NOT NULL DEFAULT 0"},
    {"status", "ALTER TABLE transcripts ADD COLUMN status TEXT NOT NULL DEFAULT 'complete'"},
    {"error", "ALTER TABLE transcripts ADD COLUMN error TEXT"},
    {"session_id", "ALTER TABLE transcripts ADD COLUMN session_id TEXT"},
    {"stats_applied",
     "ALTER TABLE transcripts ADD COLUMN stats_applied INTEGER NOT NULL DEFAULT 1"},
};

constexpr AddedColumn PART_COLUMNS[] = {
    {"speech_status",
     "ALTER TABLE transcript_parts ADD COLUMN speech_status TEXT NOT NULL DEFAULT 'unknown'"},
    {"cleaned_text",
     "ALTER TABLE transcript_parts ADD COLUMN cleaned_text TEXT NOT NULL DEFAULT ''"},
    {"cleanup_status",
     "ALTER TABLE transcript_parts ADD COLUMN cleanup_status TEXT NOT NULL DEFAULT 'pending'"},
    {"cleanup_error", "ALTER TABLE transcript_parts ADD COLUMN cleanup_error TEXT"},
};

// monthly_stats is created without these columns, so both are added on every new file too.
constexpr AddedColumn MONTHLY_COLUMNS[] = {
    {"fixes_made", "ALTER TABLE monthly_stats ADD COLUMN fixes_made INTEGER NOT NULL DEFAULT 0"},
    {"fillers_removed",
     "ALTER TABLE monthly_stats ADD COLUMN fillers_removed INTEGER NOT NULL DEFAULT 0"},
};

constexpr AddedColumn DAILY_COLUMNS[] = {
    {"fixes", "ALTER TABLE daily_stats ADD COLUMN fixes INTEGER NOT NULL DEFAULT 0"},
    {"fillers", "ALTER TABLE daily_stats ADD COLUMN fillers INTEGER NOT NULL DEFAULT 0"},
};

// Column 1 of each table_info row is the column's name. A table that does not exist gives no rows
// rather than an error, so the table has to be created before this is asked.
sqlite::Result<std::vector<std::string>> column_names(sqlite3* connection, std::string_view table) {
  auto statement =
      TRY(sqlite::Statement::prepare(connection, "PRAGMA table_info(" + std::string(table) + ")"));
  return statement.all<std::string>([](const sqlite::Statement& row) { return row.text_at(1); });
}

sqlite::Result<void> add_missing_columns(sqlite3* connection, std::string_view table,
                                         std::span<const AddedColumn> columns) {
  const auto present = TRY(column_names(connection, table));
  for (const auto& column : columns) {
    if (std::ranges::find(present, column.name) != present.end()) continue;
    TRY_VOID(sqlite::execute_batch(connection, column.alter));
  }
  return {};
}

}  // namespace

// Each table is created before its columns are checked, since a missing table would make every
// ALTER run and fail. Every step is skipped once it is done, so an upgrade stopped by a failure is
// finished by the next open.
DbResult<void> Database::upgrade_schema(sqlite3* connection) {
  TRY_VOID(sqlite::execute_batch(connection, CREATE_BASE_TABLES));
  TRY_VOID(add_missing_columns(connection, "transcripts", TRANSCRIPT_COLUMNS));
  TRY_VOID(sqlite::execute_batch(connection, CREATE_PART_TABLES));
  TRY_VOID(add_missing_columns(connection, "transcript_parts", PART_COLUMNS));
  TRY_VOID(add_missing_columns(connection, "monthly_stats", MONTHLY_COLUMNS));
  TRY_VOID(add_missing_columns(connection, "daily_stats", DAILY_COLUMNS));
  TRY_VOID(sqlite::execute_batch(connection, CREATE_HISTORY_INDEX));
  return {};
}

}  // namespace tarnwick::storage::db
