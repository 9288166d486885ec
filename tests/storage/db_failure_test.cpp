/*
 * Checks how failures are sorted into three kinds: damage to the history file, conditions that
 * keep the file out of reach for now, and everything else. The first test maps SQLite result
 * codes, primary and extended, through of_engine_code and through a DbError built from each code.
 * The second arranges real files and open conditions and checks what the failed open reports
 * through file_failure and the two flags derived from it.
 */
#include "storage/db_failure.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <functional>
#include <memory>

#include "storage/auth_tokens.h"
#include "storage/db.h"
#include "storage/db_encryption.h"
#include "support/db_files.h"
#include "support/held_database.h"
#include "support/temp_dir.h"
#include "support/unreadable_file.h"

namespace tarnwick::storage::db_failure {
namespace {

namespace fs = std::filesystem;
using testing::DbFiles;

TEST(DbFailure, EngineCodesAreDamagePassingOrNeither) {
  // Corruption and not-a-database codes are Damage; busy, locked, protocol, permission, read-only,
  // cannot-open, I/O, full and out-of-memory codes, extended ones included, are Passing; anything
  // else, code 0 included, is Other.
  const struct {
    int code;
    Kind kind;
  } cases[] = {
      {SQLITE_CORRUPT, Kind::Damage},
      {SQLITE_CORRUPT_INDEX, Kind::Damage},
      {SQLITE_CORRUPT_SEQUENCE, Kind::Damage},
      {SQLITE_NOTADB, Kind::Damage},
      {SQLITE_BUSY, Kind::Passing},
      {SQLITE_BUSY_RECOVERY, Kind::Passing},
      {SQLITE_BUSY_SNAPSHOT, Kind::Passing},
      {SQLITE_BUSY_TIMEOUT, Kind::Passing},
      {SQLITE_LOCKED, Kind::Passing},
      {SQLITE_LOCKED_SHAREDCACHE, Kind::Passing},
      {SQLITE_PROTOCOL, Kind::Passing},
      {SQLITE_PERM, Kind::Passing},
      {SQLITE_READONLY, Kind::Passing},
      {SQLITE_READONLY_DBMOVED, Kind::Passing},
      {SQLITE_CANTOPEN, Kind::Passing},
      {SQLITE_IOERR, Kind::Passing},
      {SQLITE_IOERR_READ, Kind::Passing},
      {SQLITE_IOERR_SHORT_READ, Kind::Passing},
      {SQLITE_IOERR_LOCK, Kind::Passing},
      {SQLITE_FULL, Kind::Passing},
      {SQLITE_NOMEM, Kind::Passing},
      {SQLITE_ERROR, Kind::Other},
      {SQLITE_CONSTRAINT, Kind::Other},
      {SQLITE_MISUSE, Kind::Other},
      {0, Kind::Other},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.code);
    EXPECT_EQ(of_engine_code(c.code), c.kind);
    // A DbError built from the same code reports the same kind, and its is_damage and is_passing
    // flags agree with it.
    const db::DbError error(sqlite::SqliteError{.code = c.code, .message = "x"});
    EXPECT_EQ(error.file_failure(), c.kind);
    EXPECT_EQ(error.is_damage(), c.kind == Kind::Damage);
    EXPECT_EQ(error.is_passing(), c.kind == Kind::Passing);
  }
}

// What the open of a real history file meets, and what that says of the file.
TEST(DbFailure, OpeningTellsADamagedHistoryFromOneOutOfReach) {
  struct Arranged {
    fs::path path;
    std::shared_ptr<void> held;  // keeps the condition up while the file is opened
  };
  struct Case {
    const char* name;
    std::function<Arranged(DbFiles&)> arrange;
    Kind kind;
  };
  // Writes a history under a stored key, so cases that need a real encrypted file start from it.
  const auto kept_history = [](DbFiles& f) {
    f.open();
    f.insert_transcript("kept");
  };
  const Case cases[] = {
      {"not a database",
       [](DbFiles& f) {
         // Two pages of filler bytes, with no SQLite header and no key stored.
         testing::write_file(f.path(), std::string(8192, '\x5a'));
         return Arranged{f.path(), nullptr};
       },
       Kind::Damage},
      {"under another key",
       [&](DbFiles& f) {
         kept_history(f);
         // Overwrites the stored key, so the file stays under a key other than the one now given;
         // this counts as damage, not as a keychain failure.
         EXPECT_TRUE(f.keychain().write(auth_tokens::SERVICE,
                                        db_encryption::key_identifier_for_path(f.path()),
                                        std::string(64, 'a')));
         return Arranged{f.path(), nullptr};
       },
       Kind::Damage},
      {"cut short",
       [&](DbFiles& f) {
         kept_history(f);
         // 2000 bytes is less than the first page.
         testing::write_file(f.path(), testing::read_file(f.path()).substr(0, 2000));
         return Arranged{f.path(), nullptr};
       },
       Kind::Damage},
      {"malformed",
       [](DbFiles& f) {
         testing::write_plain_database(f.path(),
                                       "CREATE TABLE kept (x); INSERT INTO kept VALUES (1);");
         // A plaintext file, so no key is involved; 100 plus 3996 reaches byte 4096, so the
         // overwrite runs to the end of the first page.
         auto bytes = testing::read_file(f.path());
         // The schema's page after the file header: the header still says SQLite.
         bytes.replace(100, 3996, std::string(3996, '\x5a'));
         testing::write_file(f.path(), bytes);
         return Arranged{f.path(), nullptr};
       },
       Kind::Damage},
      {"held by another process",
       [&](DbFiles& f) {
         kept_history(f);
         // The holder lives in Arranged until the loop iteration ends, so the file is still held
         // during the open.
         return Arranged{f.path(), std::make_shared<testing::DatabaseHeldElsewhere>(f.path())};
       },
       Kind::Passing},
      {"refused",
       [&](DbFiles& f) {
         kept_history(f);
         return Arranged{f.path(), std::make_shared<testing::UnreadableFile>(f.path())};
       },
       Kind::Passing},
      {"folder cannot be made",
       [](DbFiles& f) {
         testing::write_file(f.dir() / "plain-file", "not a folder");
         // The path's parent is a plain file, so its folder cannot be created.
         return Arranged{f.dir() / "plain-file" / "tarnwick.db", nullptr};
       },
       Kind::Passing},
      {"keychain unavailable",
       [](DbFiles& f) {
         // An unreachable keychain says nothing about the file, so it counts as Other.
         f.keychain().set_unavailable(true);
         return Arranged{f.path(), nullptr};
       },
       Kind::Other},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    DbFiles files;
    auto arranged = c.arrange(files);

    auto opened = files.try_open(arranged.path);

    ASSERT_FALSE(opened.has_value());
    // Prints the error text when the kind differs, to show which case went wrong.
    EXPECT_EQ(opened.error().file_failure(), c.kind) << opened.error().display();
    EXPECT_EQ(opened.error().is_damage(), c.kind == Kind::Damage);
    EXPECT_EQ(opened.error().is_passing(), c.kind == Kind::Passing);
  }
}

}  // namespace
}  // namespace tarnwick::storage::db_failure
