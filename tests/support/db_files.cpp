/*
 * Test helpers for the history database. DbFiles holds a file path and an in-memory keychain,
 * opens the file with Database::open on that keychain, and opens second raw SQLite connections
 * keyed with the key the keychain stored for the path. Free functions write plaintext databases,
 * read a file's first bytes, damage its first page and read one integer from a query.
 */
#include "support/db_files.h"

#include <gtest/gtest.h>

#include <fstream>
#include <utility>

#include "storage/auth_tokens.h"
#include "storage/db_encryption.h"

namespace tarnwick::testing {

namespace sqlite = storage::sqlite;

// dir_ is declared before path_, so it is constructed first and dir_.path() is usable here.
DbFiles::DbFiles() : path_(dir_.path() / "tarnwick.db") {}

DbFiles::DbFiles(std::filesystem::path path) : path_(std::move(path)) {}

std::shared_ptr<storage::db::Database> DbFiles::open() {
  auto database = try_open();
  if (!database) ADD_FAILURE() << "open failed: " << database.error().display();
  // On failure gives null after a non-fatal failure, so the test goes on and callers must check.
  return database ? *database : nullptr;
}

storage::db::DbResult<std::shared_ptr<storage::db::Database>> DbFiles::try_open() {
  return try_open(path_);
}

storage::db::DbResult<std::shared_ptr<storage::db::Database>> DbFiles::try_open(
    const std::filesystem::path& path) {
  return storage::db::Database::open(path, keychain_);
}

std::string DbFiles::stored_key(const std::filesystem::path& path) {
  auto key = keychain_->read(storage::auth_tokens::SERVICE,
                             storage::db_encryption::key_identifier_for_path(path));
  // An empty string stands for no key, which connect takes as a request for an unkeyed connection.
  return key ? *key : std::string();
}

sqlite::Connection DbFiles::connect(const std::filesystem::path& path, std::string_view key) {
  auto connection = sqlite::open(path);
  if (!connection) {
    ADD_FAILURE() << "connect failed: " << connection.error().message;
    return nullptr;
  }
  if (!key.empty()) {
    EXPECT_TRUE(storage::db_encryption::set_key(connection->get(), key).has_value());
  }
  return std::move(*connection);
}

void DbFiles::execute(std::string_view sql) {
  auto connection = connect_keyed();
  auto done = sqlite::execute_batch(connection.get(), sql);
  EXPECT_TRUE(done.has_value()) << (done ? "" : done.error().message);
}

int64_t DbFiles::insert_transcript(std::string_view final_text, int64_t timestamp) {
  auto connection = connect_keyed();
  auto statement = sqlite::Statement::prepare(
      connection.get(),
      "INSERT INTO transcripts (raw_text, final_text, timestamp, duration_secs, word_count) "
      "VALUES (?1, ?1, ?2, 1.5, 1)");
  EXPECT_TRUE(statement.has_value());
  EXPECT_TRUE(statement->bind(1, final_text).has_value());
  EXPECT_TRUE(statement->bind(2, timestamp).has_value());
  EXPECT_TRUE(statement->run().has_value());
  // Run on the same connection as the insert, so last_insert_rowid gives this row's id.
  return query_int(connection.get(), "SELECT last_insert_rowid()");
}

void write_plain_database(const std::filesystem::path& path, std::string_view sql) {
  auto connection = sqlite::open(path);
  ASSERT_TRUE(connection.has_value());
  auto done = sqlite::execute_batch(connection->get(), sql);
  ASSERT_TRUE(done.has_value()) << done.error().message;
}

std::string file_head(const std::filesystem::path& path, std::size_t count) {
  std::ifstream in(path, std::ios::binary);
  std::string head(count, '\0');
  in.read(head.data(), static_cast<std::streamsize>(count));
  // Shorter than count when the file is shorter; a file that cannot be opened gives gcount 0 and
  // an empty string.
  head.resize(static_cast<std::size_t>(in.gcount()));
  return head;
}

void damage_first_page(const std::filesystem::path& path) {
  constexpr std::size_t PAGE_BYTES = 4096;
  // Opened for input and output so the first bytes are overwritten in place from offset 0 without
  // truncating the file.
  std::fstream file(path, std::ios::in | std::ios::out | std::ios::binary);
  ASSERT_TRUE(file) << path;
  const std::string garbage(PAGE_BYTES, '\x5a');
  file.write(garbage.data(), static_cast<std::streamsize>(garbage.size()));
  ASSERT_TRUE(file.flush());
}

int64_t query_int(sqlite3* connection, std::string_view sql) {
  auto statement = sqlite::Statement::prepare(connection, sql);
  if (!statement) {
    ADD_FAILURE() << statement.error().message;
    // -1 after a non-fatal failure, both here and when reading the row fails.
    return -1;
  }
  auto value =
      statement->one<int64_t>([](const sqlite::Statement& row) { return row.int64_at(0); });
  if (!value) {
    ADD_FAILURE() << value.error().message;
    return -1;
  }
  return *value;
}

}  // namespace tarnwick::testing
