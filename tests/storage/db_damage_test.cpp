// A history file damaged under a running app: the damage is handled as damage found at opening,
// on real SQLCipher files with one 4 KiB page overwritten.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <regex>

#include "storage/db.h"
#include "storage/db_encryption.h"
#include "storage/db_key.h"
#include "storage/db_recovery.h"
#include "support/db_files.h"
#include "support/test_app.h"

namespace tarnwick::storage::db_recovery {
namespace {

namespace fs = std::filesystem;
using db::Database;
using db::DbError;

// The page size named in the opening comment. Pages are counted from 1 when overwritten.
constexpr std::size_t PAGE_BYTES = 4096;

// A year of a steady user's dictations: every table and index spans several pages.
constexpr std::string_view HISTORY = R"sql(
BEGIN;
WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 150)
INSERT INTO transcripts (raw_text, final_text, timestamp, duration_secs, language, word_count,
                         status, session_id, stats_applied, audio_path)
SELECT 'raw words of dictation ' || i || ' ' || hex(randomblob(40)),
       'final words of dictation ' || i || ' ' || hex(randomblob(40)),
       1700000000 + i * 3600, 7.0, 'en', 12, 'complete', 'session-' || i, 1,
       'History/RecordingSessions/session-' || i
FROM n;
INSERT INTO transcript_parts (transcript_id, sequence, audio_path, duration_secs, status,
                              raw_text, language, checksum, speech_status)
SELECT id, k, audio_path || '/segment-00000' || k || '.wav', 3.5, 'complete',
       'part words ' || hex(randomblob(30)), 'en', hex(randomblob(32)), 'speech'
FROM transcripts, (SELECT 0 AS k UNION ALL SELECT 1);
WITH RECURSIVE d(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM d WHERE i < 150)
INSERT INTO daily_stats (day, words, dictations, seconds)
SELECT date(1700000000 + i * 86400, 'unixepoch'), 12, 1, 7.0 FROM d;
INSERT INTO monthly_stats (month, words_dictated, dictation_count)
SELECT DISTINCT substr(day, 1, 7), 100, 10 FROM daily_stats;
INSERT INTO pending_transcription_deletions VALUES ('session-x', 'ann@example.com', 1700000000);
COMMIT;
)sql";

// Gives the error a result carries, or nothing on success, so steps returning different value
// types fit in one list.
template <typename T>
std::optional<DbError> failure_of(const db::DbResult<T>& result) {
  if (result) return std::nullopt;
  return result.error();
}

// What the app does with its history while it runs: the pages, the statistics, a dictation.
// Gives the first failure.
std::optional<DbError> use_history(Database& db) {
  // A fixed instant keeps the dashboard and month queries independent of the clock.
  const auto now = std::chrono::system_clock::time_point(std::chrono::seconds(1'713'000'000));
  // Steps run in this order and stop at the first failure, so damage is met by whichever read
  // first touches the spoiled page. The reads cover counting, paging, search, the statistics,
  // audio paths, pending deletions and every transcript's parts.
  const std::vector<std::function<std::optional<DbError>()>> steps = {
      [&] { return failure_of(db.count_transcripts()); },
      [&] { return failure_of(db.get_transcript_history(1000, 0)); },
      [&] { return failure_of(db.search_transcripts("nothing like it", 1000, 0)); },
      [&] { return failure_of(db.get_dashboard_stats(now)); },
      [&] { return failure_of(db.get_monthly_stats(now)); },
      [&] { return failure_of(db.get_stats_months()); },
      [&] { return failure_of(db.list_referenced_audio_paths()); },
      [&] { return failure_of(db.pending_transcription_deletions()); },
      [&] { return failure_of(db.unfinished_streaming_transcript_ids()); },
      [&]() -> std::optional<DbError> {
        // Ids 1 to 150 are the transcripts HISTORY inserts into an empty table, each with parts 0
        // and 1.
        for (int64_t id = 1; id <= 150; ++id) {
          if (auto failed = failure_of(db.list_transcript_parts(id))) return failed;
        }
        return std::nullopt;
      },
      [&]() -> std::optional<DbError> {
        // Ends with writes. On a fresh history this adds one transcript, which the reopen count
        // later relies on.
        auto created = db.create_streaming_transcript("dictation-now");
        if (!created) return created.error();
        return failure_of(db.add_transcript_part(created->id, 0, "a.wav", 1.0, "sum", "speech"));
      },
  };
  for (const auto& step : steps) {
    if (auto failed = step()) return failed;
  }
  return std::nullopt;
}

// Reads the whole file as raw bytes; an unreadable path gives an empty string.
std::string read_bytes(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

// `bytes` with page `page` (counted from 1) overwritten.
std::string with_page_overwritten(std::string bytes, int page) {
  // Page 1 starts at byte 0, so page 3 covers bytes 8192 to 12287.
  bytes.replace((page - 1) * PAGE_BYTES, PAGE_BYTES, std::string(PAGE_BYTES, '\x5a'));
  return bytes;
}

// Everything in `folder` but `path`.
std::vector<fs::path> others_in(const fs::path& folder, const fs::path& path) {
  // An empty `path` matches no entry, so the whole folder is listed; the damage test uses this to
  // clear it.
  std::vector<fs::path> others;
  for (const auto& entry : fs::directory_iterator(folder)) {
    if (entry.path() != path) others.push_back(entry.path());
  }
  return others;
}

// Set-aside files carry eight digits, a dash, then six digits after the fixed prefix.
const std::regex SET_ASIDE_NAME(R"(tarnwick\.db\.unreadable-\d{8}-\d{6})");

TEST(DamagedHistory, DamageFoundWhileRunningSetsTheWholeHistoryAsideAndStartsAfresh) {
  testing::DbFiles files;
  // Opening once and dropping the handle leaves a keyed file for HISTORY to fill.
  files.open().reset();
  files.execute(HISTORY);
  // At least 21 pages, so every page spoiled below lies inside the file.
  ASSERT_GE(fs::file_size(files.path()), 21 * PAGE_BYTES);
  const auto pristine = read_bytes(files.path());

  // Each round starts from the pristine bytes with a single different page spoiled.
  for (const int page : {2, 3, 8, 10, 21}) {
    SCOPED_TRACE(page);
    // Removes every entry in the folder, the database included, so nothing set aside in an earlier
    // round remains.
    for (const auto& other : others_in(files.path().parent_path(), {})) fs::remove_all(other);
    const auto damaged = with_page_overwritten(pristine, page);
    testing::write_file(files.path(), damaged);
    auto db = files.open();
    std::vector<Database::SetAside> reported;
    // The listener records each set-aside; exactly one is expected per damaged file.
    db->on_set_aside(
        [&reported](const Database::SetAside& set_aside) { reported.push_back(set_aside); });

    const auto failure = use_history(*db);

    // The failure must be classed as damage, whichever step met it.
    ASSERT_TRUE(failure);
    EXPECT_TRUE(failure->is_damage()) << failure->display();
    // Set aside whole under the dated name, nothing deleted; a fresh history in its place.
    const auto kept = others_in(files.path().parent_path(), files.path());
    ASSERT_EQ(kept.size(), 1u);
    EXPECT_TRUE(std::regex_match(kept[0].filename().string(), SET_ASIDE_NAME)) << kept[0];
    // The damaged bytes are kept unchanged, not repaired or truncated.
    EXPECT_EQ(read_bytes(kept[0]), damaged);
    ASSERT_EQ(reported.size(), 1u);
    EXPECT_EQ(reported[0].path, files.path());
    EXPECT_EQ(reported[0].kept_at, kept[0]);
    // The report names the original path, where the file went and the same cause the caller saw.
    EXPECT_EQ(reported[0].cause.display(), failure->display());
    // The same handle now serves an empty history on which every step succeeds.
    EXPECT_EQ(db->count_transcripts().value(), 0);
    EXPECT_EQ(use_history(*db), std::nullopt);
    // The fresh history is keyed as the old one was: the next start opens it.
    db.reset();
    // use_history wrote one transcript into the fresh file, so a count of 1 on reopening shows the
    // existing key still opens it.
    EXPECT_EQ(files.open()->count_transcripts().value(), 1);
  }
}

// The start-up path hands its handle on with the user's message attached.
TEST(DamagedHistoryAtStartUp, TheUserIsToldAsForDamageFoundAtOpening) {
  testing::TestApp test;
  const auto dir = test.home().home() / "root";
  const auto path = dir / "tarnwick.db";
  fs::create_directories(dir);
  // The first open creates the file and its key, so the history can be written directly below with
  // that same hex key.
  ASSERT_TRUE(open_and_notify(test.app(), path).has_value());
  const auto key = db_key::load_or_create_key(test.keychain(), path).value().hex;
  {
    auto connection = sqlite::open(path).value();
    ASSERT_TRUE(db_encryption::set_key(connection.get(), key));
    ASSERT_TRUE(sqlite::execute_batch(connection.get(), HISTORY));
  }
  // Page 3 is spoiled while nothing has the file open.
  testing::write_file(path, with_page_overwritten(read_bytes(path), 3));

  auto opened = open_and_notify(test.app(), path);
  ASSERT_TRUE(opened.has_value()) << opened.error().display();
  // Opening alone raises no dialog; the user is told only once a query meets the damage.
  EXPECT_TRUE(test.pages().dialogs().empty());
  const auto failure = use_history(**opened);

  ASSERT_TRUE(failure);
  const auto kept = others_in(dir, path);
  ASSERT_EQ(kept.size(), 1u);
  const auto dialogs = test.pages().dialogs();
  ASSERT_EQ(dialogs.size(), 1u);
  EXPECT_EQ(dialogs[0]["title"], "TarnWick");
  // The message gives the kept file's path on its own line.
  EXPECT_THAT(dialogs[0]["message"].get<std::string>(),
              ::testing::HasSubstr("your previous history file was kept at:\n\n" +
                                   kept[0].string() + "\n\n"));
  // The log line joins the original path, the cause and the new location, and appears once.
  EXPECT_EQ(test.logs()
                .matching("database at " + path.string() + " was unreadable (" +
                          failure->display() + "); quarantined to " + kept[0].string())
                .size(),
            1u);
  // The app records that a history was quarantined.
  EXPECT_TRUE(test.app().try_state<QuarantinedHistory>());
}

// Outside the start-up path nobody could tell the user: the damage is only reported.
TEST(DamagedHistoryWithoutListener, IsReportedAndLeftInPlace) {
  testing::DbFiles files;
  files.open().reset();
  files.execute(HISTORY);
  const auto damaged = with_page_overwritten(read_bytes(files.path()), 3);
  testing::write_file(files.path(), damaged);

  // No set-aside listener is registered on this handle, so the damage is only returned as an
  // error. The file stays in place with nothing added beside it.
  const auto failure = use_history(*files.open());

  ASSERT_TRUE(failure);
  EXPECT_TRUE(failure->is_damage()) << failure->display();
  EXPECT_EQ(read_bytes(files.path()), damaged);
  EXPECT_TRUE(others_in(files.path().parent_path(), files.path()).empty());
}

TEST(DbErrorDamage, OnlyAMalformedFileOrNotADatabaseIsDamage) {
  const struct {
    int code;
    bool damage;
  } cases[] = {{11, true}, {267, true}, {779, true}, {26, true},
               {5, false}, {19, false}, {1, false},  {0, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.code);
    EXPECT_EQ(DbError(sqlite::SqliteError{.code = c.code, .message = "x"}).is_damage(), c.damage);
  }
  // Only the SQLite code decides: an encryption error carrying the malformed-image text is not
  // damage.
  EXPECT_FALSE(DbError::encryption("database disk image is malformed").is_damage());
}

}  // namespace
}  // namespace tarnwick::storage::db_recovery
