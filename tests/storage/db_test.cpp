#include "storage/db.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <atomic>
#include <thread>

#include "storage/sql_functions.h"
#include "support/db_files.h"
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
