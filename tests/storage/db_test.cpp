#include "storage/db.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <atomic>
#include <chrono>
#include <optional>
#include <stop_token>
#include <thread>
#include <vector>

#include "storage/sql_functions.h"
#include "support/db_files.h"
#include "support/held_database.h"
#include "text/unicode.h"

namespace tarnwick::storage::db {
namespace {

namespace fs = std::filesystem;
using testing::DbFiles;

TEST(DbError, DisplayTexts) {
  EXPECT_EQ(DbError(sqlite::SqliteError{1, "no such table: x"}).display(),
            "database error: no such table: x");
  EXPECT_EQ(DbError::poisoned().display(), "database poisoned");
  EXPECT_EQ(DbError::invalid_date("2024-13").display(), "invalid date: 2024-13");
  EXPECT_EQ(DbError::encryption("disk full").display(), "database encryption error: disk full");
  EXPECT_EQ(DbError::encryption("x").debug(), "Encryption(\"x\")");
  EXPECT_EQ(DbError::poisoned().debug(), "Poisoned");
  // A history in use is told in the user's words, whichever form of "locked" the engine gave.
  for (const int code : {SQLITE_BUSY, SQLITE_BUSY_TIMEOUT, SQLITE_LOCKED}) {
    const DbError in_use(sqlite::SqliteError{code, "database is locked"});
    EXPECT_TRUE(in_use.is_in_use());
    EXPECT_EQ(in_use.display(), IN_USE_ERROR);
  }
  EXPECT_FALSE(DbError(sqlite::SqliteError{SQLITE_IOERR, "disk I/O error"}).is_in_use());
}

TEST(UnicodeLower, LowerCasesTextInEveryScriptAndRefusesOtherValues) {
  auto connection = sqlite::open(":memory:").value();
  ASSERT_TRUE(sql_functions::register_unicode_lower(connection.get()).has_value());
  auto lower = [&](std::string_view argument) -> sqlite::Result<std::optional<std::string>> {
    auto statement = sqlite::Statement::prepare(
        connection.get(), "SELECT unicode_lower(" + std::string(argument) + ")");
    if (!statement) return std::unexpected(statement.error());
    return statement->one<std::optional<std::string>>(
        [](const sqlite::Statement& row) { return row.optional_text_at(0); });
  };

  EXPECT_EQ(lower("'ÄBC'").value(), "äbc");
  EXPECT_EQ(lower("'ΟΔΟΣ'").value(), "οδος");
  EXPECT_EQ(lower("NULL").value(), std::nullopt);
  for (const char* bad : {"42", "4.2", "x'00'", "CAST(x'ff' AS TEXT)"}) {
    SCOPED_TRACE(bad);
    auto failed = lower(bad);
    ASSERT_FALSE(failed.has_value());
    EXPECT_EQ(failed.error().code, SQLITE_CONSTRAINT_FUNCTION);
  }
}

// ASCII text takes a shorter road than the rest; every road must give what the full mapping
// gives.
TEST(UnicodeLower, GivesTheFullMappingForEveryKindOfText) {
  auto connection = sqlite::open(":memory:").value();
  ASSERT_TRUE(sql_functions::register_unicode_lower(connection.get()).has_value());
  const std::string_view cases[] = {
      "",
      "already lower, 50% off_now\\",
      "Dictation 1 about the Quarterly Report",
      "ALL CAPS @[`{ edges Z A",
      std::string_view("nul\0INSIDE", 10),
      "Dictation 2 – Grüße aus MÜNCHEN",
      "ΟΔΟΣ ΣΑΣ Σ",
      "İSTANBUL and IZMIR",
      "STRASSE ẞ ß",
      "\u212A\u212B \u01C5 \u0130",
      "emoji 👍 OK",
  };
  for (const auto text : cases) {
    SCOPED_TRACE(text);
    auto statement =
        sqlite::Statement::prepare(connection.get(), "SELECT unicode_lower(?1)").value();
    ASSERT_TRUE(statement.bind(1, text).has_value());
    EXPECT_EQ(
        statement.one<std::string>([](const sqlite::Statement& row) { return row.text_at(0); })
            .value(),
        text::unicode::to_lower(text));
  }
}

TEST(Database, ReopenPointsTheHandleAtAnotherFileAndUpgradesIt) {
  DbFiles files;
  auto database = files.open();
  files.insert_transcript("first account");
  const auto other = files.dir() / "accounts" / "b" / "tarnwick.db";

  ASSERT_TRUE(database->reopen(other).has_value());

  EXPECT_EQ(database->count_transcripts().value(), 0);
  EXPECT_TRUE(fs::exists(other));
  ASSERT_TRUE(database->reopen(files.path()).has_value());
  EXPECT_EQ(database->count_transcripts().value(), 1);
}

TEST(Database, ReopenToAnUnreadableFileKeepsTheCurrentConnection) {
  DbFiles files;
  auto database = files.open();
  files.insert_transcript("still here");
  const auto unreadable = files.dir() / "other" / "tarnwick.db";
  fs::create_directories(unreadable.parent_path());
  testing::write_file(unreadable, std::string(8192, '\x17'));

  auto reopened = database->reopen(unreadable);

  ASSERT_FALSE(reopened.has_value());
  EXPECT_EQ(reopened.error().display(),
            "database encryption error: database is neither readable with the given key nor a "
            "plain SQLite file");
  EXPECT_EQ(database->get_last_transcript().value()->final_text, "still here");
  EXPECT_TRUE(fs::exists(unreadable)) << "reopen quarantines nothing";
}

TEST(Database, AFaultInsideAnOperationPoisonsEveryLaterOne) {
  DbFiles files;
  auto database = files.open();

  database->poison_for_testing();

  EXPECT_EQ(database->count_transcripts().error().display(), "database poisoned");
  EXPECT_EQ(database->get_transcript(1).error().display(), "database poisoned");
  EXPECT_EQ(database->search_transcripts("x", 10, 0).error().display(), "database poisoned");
  EXPECT_EQ(database->init_schema().error().display(), "database poisoned");
  EXPECT_EQ(database->reopen(files.dir() / "b.db").error().display(), "database poisoned");
}

TEST(Database, ParentFolderThatCannotBeCreatedIsAnEncryptionError) {
  DbFiles files;
  testing::write_file(files.dir() / "plain-file", "not a folder");

  auto opened = files.try_open(files.dir() / "plain-file" / "tarnwick.db");

  ASSERT_FALSE(opened.has_value());
  EXPECT_EQ(opened.error().kind(), DbError::Kind::Encryption);
  EXPECT_TRUE(opened.error().display().starts_with("database encryption error: "));
  EXPECT_FALSE(opened.error().is_keychain_failure());
}

// An operation that finds the history held by another program is tried again, from the start,
// for as long as the wait set for it says, and gets through once the other lets go.
TEST(Database, AnOperationThatFindsTheHistoryInUseIsTriedAgainWhileTheWaitSays) {
  DbFiles files;
  auto db = files.open();
  ASSERT_TRUE(db->create_streaming_transcript("0c7d1f2a-held").has_value());
  std::optional<testing::DatabaseHeldElsewhere> held(std::in_place, files.path());
  std::vector<int> tries;
  db->wait_while_in_use([&](const DbError& cause, int tried) {
    EXPECT_TRUE(cause.is_in_use()) << cause.debug();
    tries.push_back(tried);
    held.reset();
    return true;
  });

  const auto count = db->count_transcripts();

  ASSERT_TRUE(count.has_value()) << count.error().debug();
  EXPECT_EQ(*count, 1);
  EXPECT_EQ(tries, std::vector<int>{1});
}

// A write beside another program that only reads the history (its shared lock lets the write
// begin, but not be stored) waits for the reader and is stored once it has let go: the try that
// met the reader is rolled back whole rather than reported failed or half stored.
TEST(Database, AnEditBesideAReaderElsewhereWaitsForItAndIsStored) {
  DbFiles files;
  auto db = files.open();
  const int64_t id = files.insert_transcript("before the edit");
  std::optional<testing::DatabaseHeldElsewhere> reader(
      std::in_place, files.path(), testing::DatabaseHeldElsewhere::Hold::Reading);
  int waits = 0;
  db->wait_while_in_use([&](const DbError& cause, int) {
    EXPECT_TRUE(cause.is_in_use()) << cause.debug();
    ++waits;
    reader.reset();
    return true;
  });

  const auto edited = db->update_transcript_text(id, "after the edit");

  ASSERT_TRUE(edited.has_value()) << edited.error().debug();
  EXPECT_EQ(edited->final_text, "after the edit");
  EXPECT_EQ(waits, 1);
  const auto stored = db->get_transcript(id);
  ASSERT_TRUE(stored.has_value() && stored->has_value());
  EXPECT_EQ((*stored)->final_text, "after the edit");
}

// A thread that may not wait for the history (the main thread) neither waits on the file nor
// queues behind another thread's operation that waits on it: it answers the in-use error at once,
// while the other goes on waiting and gets through once the history is free.
TEST(Database, AThreadThatMayNotWaitFailsAtOnceWhileAnotherWaitsForTheHistory) {
  DbFiles files;
  auto db = files.open();
  files.insert_transcript("kept");
  std::optional<testing::DatabaseHeldElsewhere> held(std::in_place, files.path());
  const auto no_waiting = std::this_thread::get_id();
  std::atomic<bool> worker_waits{false};
  std::atomic<bool> answered{false};
  db->wait_while_in_use(
      [&](const DbError&, int tried) {
        worker_waits = true;
        // Tries again until the thread that may not wait has had its answer (a bounded number of
        // times, so that a failing test ends).
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        if (answered) held.reset();
        return tried < 200;
      },
      [&] { return std::this_thread::get_id() != no_waiting; });
  std::jthread worker([&] { EXPECT_EQ(db->count_transcripts().value_or(-1), 1); });
  const auto patience = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  while (!worker_waits && std::chrono::steady_clock::now() < patience) {
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  ASSERT_TRUE(worker_waits);

  const auto began = std::chrono::steady_clock::now();
  const auto read = db->count_transcripts();
  const auto took = std::chrono::steady_clock::now() - began;
  answered = true;

  ASSERT_FALSE(read.has_value());
  EXPECT_TRUE(read.error().is_in_use()) << read.error().debug();
  EXPECT_EQ(read.error().display(), IN_USE_ERROR);
  // Far below the engine's busy timeout of 5 s that a wait on the file or behind a waiting
  // operation would take.
  EXPECT_LT(took, std::chrono::seconds(2));
}

// A connection's wait on a file that another program holds ends at once when it is stopped, as a
// quit stops it, instead of lasting the engine's whole busy timeout.
TEST(Database, AStoppedWaitOnAHistoryHeldElsewhereEndsAtOnce) {
  DbFiles files;
  ASSERT_TRUE(files.open()->count_transcripts().has_value());
  const testing::DatabaseHeldElsewhere held(files.path());
  std::stop_source stop;
  auto connection = sqlite::open(files.path(), stop.get_token()).value();
  stop.request_stop();

  const auto began = std::chrono::steady_clock::now();
  const auto read = sqlite::execute_batch(connection.get(), "SELECT count(*) FROM sqlite_master");

  ASSERT_FALSE(read.has_value());
  EXPECT_EQ(read.error().code & 0xff, SQLITE_BUSY);
  EXPECT_LT(std::chrono::steady_clock::now() - began, std::chrono::seconds(5));
}

TEST(Database, OneHandleServesManyThreads) {
  DbFiles files;
  auto database = files.open();
  files.insert_transcript("shared");
  std::vector<std::jthread> readers;
  std::atomic<int> failures{0};
  for (int t = 0; t < 8; ++t) {
    readers.emplace_back([&] {
      for (int i = 0; i < 50; ++i) {
        if (database->count_transcript_matches("SHARED").value_or(-1) != 1) ++failures;
      }
    });
  }
  readers.clear();
  EXPECT_EQ(failures.load(), 0);
}

}  // namespace
}  // namespace tarnwick::storage::db
