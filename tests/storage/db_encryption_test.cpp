/*
 * Checks the encryption of the history file: how its key is made and stored in the keychain, how a
 * plaintext history is converted in place, how an interrupted conversion and its leftover files
 * are handled, and which files and keychain states refuse the open. Tests work through DbFiles,
 * which gives a history path in its own folder with an in-memory keychain, and they inspect the
 * file's bytes, its side files, the keychain's writes and the error text. A refused open must
 * leave the file's bytes untouched, and a keychain failure must stop the open before any file is
 * created.
 */
#include "storage/db_encryption.h"

#include <fmt/format.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <regex>

#include "crypto/digest.h"
#include "storage/auth_tokens.h"
#include "support/db_files.h"
#include "support/log_capture.h"
#include "support/temp_dir.h"

namespace tarnwick::storage {
namespace {

namespace fs = std::filesystem;
using db::DbError;
using platform::KeychainError;
using testing::DbFiles;

// Error text for a file that the given key does not open and that is not plain SQLite either.
constexpr std::string_view NEITHER_READABLE =
    "database encryption error: database is neither readable with the given key nor a plain SQLite "
    "file";
// A plaintext schema with two rows; the newer timestamp makes "Two." list first.
constexpr std::string_view OLDEST_TRANSCRIPTS = R"sql(
  CREATE TABLE transcripts (id INTEGER PRIMARY KEY AUTOINCREMENT, raw_text TEXT NOT NULL,
    final_text TEXT NOT NULL, timestamp INTEGER NOT NULL, duration_secs REAL NOT NULL,
    language TEXT, word_count INTEGER NOT NULL);
  INSERT INTO transcripts (raw_text, final_text, timestamp, duration_secs, language, word_count)
    VALUES ('one', 'One.', 100, 1.0, 'en', 1), ('two', 'Two.', 200, 2.0, NULL, 1);
)sql";

// Reads the final texts of at most the first ten history rows, in the order the history returns
// them.
std::vector<std::string> final_texts(db::Database& database) {
  std::vector<std::string> texts;
  const auto history = database.get_transcript_history(10, 0).value();
  for (const auto& record : history) texts.push_back(record.final_text);
  return texts;
}

// True while either the partly built encrypted copy or the set-aside plaintext is still on disk.
bool side_files_remain(const fs::path& path) {
  return fs::exists(db_encryption::migrating_path(path)) ||
         fs::exists(db_encryption::legacy_plaintext_path(path));
}

TEST(DbEncryption, FirstOpenStoresOneRandomKeyAndEncryptsTheFile) {
  DbFiles files;
  files.open();

  // One key is written at the first open.
  EXPECT_EQ(files.keychain().write_count(), 1u);
  // The keychain account is the "db-key-" prefix followed by the SHA-256 hex of the path text.
  const auto account = "db-key-" + crypto::sha256_hex(files.path().string());
  ASSERT_TRUE(files.keychain().contains(auth_tokens::SERVICE, account));
  // The stored key is 64 lowercase hex digits.
  EXPECT_TRUE(std::regex_match(files.stored_key(files.path()), std::regex("[0-9a-f]{64}")));
  // The file no longer starts with the 16-byte plaintext SQLite header.
  EXPECT_NE(testing::file_head(files.path()), std::string("SQLite format 3\0", 16));
  // An empty key cannot read the file.
  EXPECT_FALSE(db_encryption::can_read(files.connect(files.path(), "").get()));

  files.open();
  EXPECT_EQ(files.keychain().write_count(), 1u) << "the key is made once per path";
}

TEST(DbEncryption, KeyIdentifierTakesThePathTextAsGiven) {
  DbFiles files;
  files.open();
  const auto link = files.dir() / "link";
  // A second route to the same file, through a symlink.
  fs::create_directory_symlink(files.dir().path(), link);

  auto through_link = files.try_open(link / "tarnwick.db");

  // The different path text gives a different identifier, so a second key is made, and that key
  // does not open the file encrypted under the first.
  EXPECT_EQ(files.keychain().write_count(), 2u);
  ASSERT_FALSE(through_link.has_value());
  EXPECT_EQ(through_link.error().display(), NEITHER_READABLE);
  // Path text that is not valid UTF-8 is converted before hashing: the stray byte is hashed as the
  // replacement sequence in the expected text.
  EXPECT_EQ(db_encryption::key_identifier_for_path(fs::path("/data/\xff.db")),
            "db-key-" + crypto::sha256_hex("/data/\xEF\xBF\xBD.db"));
}

TEST(DbEncryption, PlaintextDatabaseIsConvertedInPlace) {
  DbFiles files;
  testing::write_plain_database(files.path(), OLDEST_TRANSCRIPTS);
  // A stale migrating file from an earlier attempt must not stop the conversion.
  testing::write_file(db_encryption::migrating_path(files.path()),
                      "left over by an earlier attempt");

  auto database = files.open();

  ASSERT_TRUE(database);
  // Both rows survive the conversion.
  EXPECT_THAT(final_texts(*database), ::testing::ElementsAre("Two.", "One."));
  EXPECT_NE(testing::file_head(files.path()), std::string("SQLite format 3\0", 16));
  EXPECT_FALSE(side_files_remain(files.path()));
}

TEST(DbEncryption, ConversionStoppedAfterMovingThePlaintextAsideIsFinished) {
  DbFiles files;
  // The state between the two renames: the plaintext aside, its encrypted copy not yet in place.
  testing::write_plain_database(db_encryption::legacy_plaintext_path(files.path()),
                                OLDEST_TRANSCRIPTS);
  testing::write_file(db_encryption::migrating_path(files.path()), "the copy being built");

  // The open finishes from the plaintext set aside and replaces the partial copy.
  auto database = files.open();

  ASSERT_TRUE(database);
  EXPECT_THAT(final_texts(*database), ::testing::ElementsAre("Two.", "One."));
  EXPECT_FALSE(side_files_remain(files.path()));
}

// A finished conversion whose delete of the plaintext failed leaves the plaintext copy alone next
// to the history: it is deleted at the next open and never taken for the history, also when the
// history itself is gone (set aside as damaged, say).
TEST(DbEncryption, PlaintextCopyOfAFinishedConversionIsDeletedNeverOpened) {
  // Both cases put a plaintext copy at the legacy path; the second also removes the encrypted
  // history.
  const struct {
    const char* name;
    bool history_kept;
  } cases[] = {{"next to the history", true}, {"history gone", false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    DbFiles files;
    files.open();
    files.insert_transcript("Encrypted.");
    const auto legacy = db_encryption::legacy_plaintext_path(files.path());
    testing::write_plain_database(legacy, OLDEST_TRANSCRIPTS);
    if (!c.history_kept) fs::remove(files.path());

    auto database = files.open();

    const auto expected =
        c.history_kept ? std::vector<std::string>{"Encrypted."} : std::vector<std::string>{};
    // The history holds only what was in the encrypted file, or nothing once that file is removed;
    // the plaintext rows never show up.
    EXPECT_EQ(final_texts(*database), expected);
    EXPECT_FALSE(fs::exists(legacy));
    EXPECT_NE(testing::file_head(files.path()), std::string("SQLite format 3\0", 16));
  }
}

TEST(DbEncryption, PlaintextCopyThatCannotBeDeletedIsLoggedAndLeftAlone) {
  testing::LogCapture logs;
  DbFiles files;
  // Something the delete cannot remove under the copy's name.
  const auto legacy = db_encryption::legacy_plaintext_path(files.path());
  fs::create_directories(legacy);
  testing::write_plain_database(legacy / "tarnwick.db", OLDEST_TRANSCRIPTS);

  auto database = files.open();

  // The open still succeeds, with a new, empty history; the folder's contents are not read as the
  // history.
  EXPECT_TRUE(final_texts(*database).empty());
  EXPECT_TRUE(fs::is_directory(legacy));
  // Exactly one log line names the copy that stayed.
  EXPECT_EQ(logs.matching("could not delete the plaintext copy " + legacy.string() +
                          " of the converted history")
                .size(),
            1u);
  database.reset();
  files.open();
  EXPECT_EQ(logs.matching("could not delete the plaintext copy").size(), 2u)
      << "tried again at the next open";
}

// With the key stored, the program has written at least one page of the file: less is what is
// left of a history, and opening it as an empty one would hide the loss.
TEST(DbEncryption, FileShorterThanAPageWithAStoredKeyIsRefused) {
  const struct {
    const char* name;
    std::size_t kept_bytes;
  } cases[] = {{"empty", 0}, {"cut short", 1000}, {"one byte short of a page", 4095}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    DbFiles files;
    files.open();
    files.insert_transcript("kept");
    const auto whole = testing::read_file(files.path());
    // Keeps only the first kept_bytes bytes of a history written under a stored key.
    testing::write_file(files.path(), whole.substr(0, c.kept_bytes));

    auto opened = files.try_open();

    ASSERT_FALSE(opened.has_value());
    EXPECT_EQ(opened.error().display(),
              fmt::format("database encryption error: database file is empty or cut short ({} "
                          "bytes, less than its first page)",
                          c.kept_bytes));
    // Not a keychain failure, and the short file is left byte for byte as it was found.
    EXPECT_FALSE(opened.error().is_keychain_failure());
    EXPECT_EQ(testing::read_file(files.path()), whole.substr(0, c.kept_bytes));
  }
}

TEST(DbEncryption, EmptyFileWithoutAStoredKeyBecomesANewHistory) {
  DbFiles files;
  // An empty file with no stored key is taken as a history never written, so the open builds a new
  // one at least a page long.
  testing::write_file(files.path(), "");

  auto database = files.open();

  EXPECT_EQ(database->count_transcripts().value(), 0);
  EXPECT_GE(fs::file_size(files.path()), 4096u);
}

TEST(DbEncryption, FileThatNoKeyOpensIsRefused) {
  struct Case {
    const char* name;
    std::function<void(DbFiles&)> arrange;
  };
  // Three cases where the key no longer fits a file of a full page or more: filler bytes that are
  // neither encrypted nor SQLite, a stored key overwritten with another value, and a key removed
  // after the file was encrypted.
  const Case cases[] = {
      {"random bytes",
       [](DbFiles& f) { testing::write_file(f.path(), std::string(4096, '\x5a')); }},
      {"another key",
       [](DbFiles& f) {
         f.open();
         f.insert_transcript("kept");
         ASSERT_TRUE(f.keychain().write(auth_tokens::SERVICE,
                                        db_encryption::key_identifier_for_path(f.path()),
                                        std::string(64, 'a')));
       }},
      {"key lost",
       [](DbFiles& f) {
         f.open();
         f.insert_transcript("kept");
         ASSERT_TRUE(f.keychain().remove(auth_tokens::SERVICE,
                                         db_encryption::key_identifier_for_path(f.path())));
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    DbFiles files;
    c.arrange(files);
    // Taken before the open so the check below can prove the refused open did not rewrite the
    // file.
    const auto before = testing::read_file(files.path());

    auto opened = files.try_open();

    ASSERT_FALSE(opened.has_value());
    EXPECT_EQ(opened.error().kind(), DbError::Kind::Encryption);
    EXPECT_EQ(opened.error().display(), NEITHER_READABLE);
    EXPECT_FALSE(opened.error().is_keychain_failure());
    EXPECT_EQ(testing::read_file(files.path()), before);
  }
}

TEST(DbEncryption, KeychainFailuresFailTheOpenWithTheKeychainText) {
  struct Case {
    const char* name;
    std::function<void(platform::InMemoryKeychain&)> arrange;
    std::string text;
  };
  // Each case breaks one keychain step: whether the keychain is reachable, reading, writing, or
  // the read-back after a write, which fails when the value differs or cannot be decoded.
  const Case cases[] = {
      {"locked", [](auto& k) { k.set_unavailable(true); },
       "Couldn't access platform secure storage: The keychain is not available"},
      {"read refused", [](auto& k) { k.fail_next_read(KeychainError::platform("access denied")); },
       "Platform secure storage failure: access denied"},
      {"write refused", [](auto& k) { k.fail_next_write(KeychainError::platform("read-only")); },
       "Platform secure storage failure: read-only"},
      {"read-back differs", [](auto& k) { k.corrupt_writes("0"); },
       "Keychain write verification failed: read-back did not match"},
      {"read-back unreadable", [](auto& k) { k.corrupt_writes("\xff"); },
       "Keychain write verification failed: Data is not UTF-8 encoded"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    DbFiles files;
    c.arrange(files.keychain());

    auto opened = files.try_open();

    ASSERT_FALSE(opened.has_value());
    EXPECT_EQ(opened.error().display(), "database encryption error: " + c.text);
    EXPECT_TRUE(opened.error().is_keychain_failure());
    // No history file is created when the key cannot be obtained.
    EXPECT_FALSE(fs::exists(files.path()));
  }
}

}  // namespace
}  // namespace tarnwick::storage
