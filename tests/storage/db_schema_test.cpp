#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "storage/db.h"
#include "support/db_files.h"

namespace tarnwick::storage::db {
namespace {

using testing::DbFiles;
using ::testing::ElementsAre;

std::vector<std::string> columns(sqlite3* connection, const std::string& table) {
  auto statement =
      sqlite::Statement::prepare(connection, "PRAGMA table_info(" + table + ")").value();
  return statement.all<std::string>([](const sqlite::Statement& row) { return row.text_at(1); })
      .value();
}

// Plaintext files as older versions left them; the open converts and upgrades them.
constexpr std::string_view OLDEST_LAYOUT = R"sql(
  CREATE TABLE transcripts (id INTEGER PRIMARY KEY AUTOINCREMENT, raw_text TEXT NOT NULL,
    final_text TEXT NOT NULL, timestamp INTEGER NOT NULL, duration_secs REAL NOT NULL,
    language TEXT, word_count INTEGER NOT NULL);
  INSERT INTO transcripts (raw_text, final_text, timestamp, duration_secs, word_count)
    VALUES ('a', 'A.', 100, 1.0, 1), ('b', 'B.', 200, 2.0, 1);
  CREATE TABLE monthly_stats (month TEXT PRIMARY KEY, words_dictated INTEGER NOT NULL DEFAULT 0,
    minutes_recorded REAL NOT NULL DEFAULT 0, dictation_count INTEGER NOT NULL DEFAULT 0,
    translations_used INTEGER NOT NULL DEFAULT 0, language_counts TEXT NOT NULL DEFAULT '{}');
  CREATE TABLE daily_stats (day TEXT PRIMARY KEY, words INTEGER NOT NULL DEFAULT 0,
    dictations INTEGER NOT NULL DEFAULT 0, seconds REAL NOT NULL DEFAULT 0);
  INSERT INTO daily_stats (day, words, dictations, seconds) VALUES ('2024-01-02', 5, 1, 3.0);
  CREATE TABLE transcript_parts (id INTEGER PRIMARY KEY AUTOINCREMENT,
    transcript_id INTEGER NOT NULL REFERENCES transcripts(id) ON DELETE CASCADE,
    sequence INTEGER NOT NULL, audio_path TEXT NOT NULL, duration_secs REAL NOT NULL,
    status TEXT NOT NULL DEFAULT 'recorded', raw_text TEXT NOT NULL DEFAULT '', language TEXT,
    checksum TEXT NOT NULL, error TEXT, UNIQUE(transcript_id, sequence));
)sql";

// ElementsAre checks order as well as names, so a column added anywhere but the end of its table
// fails here.
TEST(DbSchema, NewDatabaseHasEveryTableWithItsColumnsInOrder) {
  DbFiles files;
  files.open();
  auto connection = files.connect_keyed();

  EXPECT_THAT(columns(connection.get(), "transcripts"),
              ElementsAre("id", "raw_text", "final_text", "timestamp", "duration_secs", "language",
                          "word_count", "audio_path", "audio_saved", "status", "error",
                          "session_id", "stats_applied"));
  EXPECT_THAT(columns(connection.get(), "monthly_stats"),
              ElementsAre("month", "words_dictated", "minutes_recorded", "dictation_count",
                          "translations_used", "language_counts", "fixes_made", "fillers_removed"));
  EXPECT_THAT(columns(connection.get(), "daily_stats"),
              ElementsAre("day", "words", "dictations", "seconds", "fixes", "fillers"));
  EXPECT_THAT(columns(connection.get(), "transcript_parts"),
              ElementsAre("id", "transcript_id", "sequence", "audio_path", "duration_secs",
                          "status", "raw_text", "language", "checksum", "speech_status",
                          "cleaned_text", "cleanup_status", "cleanup_error", "error"));
  EXPECT_THAT(columns(connection.get(), "pending_transcription_deletions"),
              ElementsAre("session_id", "user_email", "created_at"));
  // Only the two listed names are counted, so 2 means both indexes exist, whatever other indexes
  // the file has.
  EXPECT_EQ(
      testing::query_int(connection.get(),
                         "SELECT count(*) FROM sqlite_master WHERE type = 'index' AND name IN "
                         "('idx_transcripts_ts', 'idx_transcript_parts_parent')"),
      2);
}

// The fixture writes the old layout as a plain file before open runs, so the open must both
// convert the file and add the missing columns.
TEST(DbSchema, OldestLayoutIsUpgradedKeepingItsRowsAndASecondOpenChangesNothing) {
  DbFiles files;
  testing::write_plain_database(files.path(), OLDEST_LAYOUT);
  files.open();
  auto connection = files.connect_keyed();

  // Both inserted rows must pick up the upgrade's defaults: status 'complete', audio_saved 0,
  // stats_applied 1, and NULL for audio_path, error and session_id. A result of 2 means neither
  // row was lost.
  EXPECT_EQ(
      testing::query_int(
          connection.get(),
          "SELECT count(*) FROM transcripts WHERE status = 'complete' AND audio_saved = 0 AND "
          "stats_applied = 1 AND audio_path IS NULL AND error IS NULL AND session_id IS NULL"),
      2);
  // The old daily row (words = 5) gains fixes and fillers columns that must default to 0, so their
  // sum is 0.
  EXPECT_EQ(testing::query_int(connection.get(),
                               "SELECT fixes + fillers FROM daily_stats WHERE words = 5"),
            0);
  // 14 and 8 are the column counts the new-database test lists for these tables, so upgraded
  // tables match fresh ones.
  EXPECT_EQ(columns(connection.get(), "transcript_parts").size(), 14u);
  EXPECT_EQ(columns(connection.get(), "monthly_stats").size(), 8u);

  // Any ALTER or CREATE would bump the schema cookie.
  const auto cookie = testing::query_int(connection.get(), "PRAGMA schema_version");
  // The same connection is read before and after the second open, so an equal schema_version means
  // that open altered nothing.
  files.open();
  EXPECT_EQ(testing::query_int(connection.get(), "PRAGMA schema_version"), cookie);
}

}  // namespace
}  // namespace tarnwick::storage::db
