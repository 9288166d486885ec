#pragma once

#include <filesystem>
#include <memory>
#include <string>
#include <string_view>

#include "platform/keychain_in_memory.h"
#include "storage/db.h"
#include "storage/sqlite.h"
#include "support/temp_dir.h"

namespace tarnwick::testing {

// A history database file in a temp folder with an in-memory keychain, and raw access to the file
// beside the handle under test.
class DbFiles {
 public:
  DbFiles();
  // The history file at `path` instead (its folder is made when it is opened).
  explicit DbFiles(std::filesystem::path path);

  const std::filesystem::path& path() const { return path_; }
  const TempDir& dir() const { return dir_; }
  platform::InMemoryKeychain& keychain() { return *keychain_; }
  std::shared_ptr<platform::InMemoryKeychain> keychain_handle() { return keychain_; }

  // Database::open on path(); fails the test when it fails.
  std::shared_ptr<storage::db::Database> open();
  storage::db::DbResult<std::shared_ptr<storage::db::Database>> try_open();
  storage::db::DbResult<std::shared_ptr<storage::db::Database>> try_open(
      const std::filesystem::path& path);

  // The key the keychain holds for `path`; empty when none.
  std::string stored_key(const std::filesystem::path& path);
  // A second connection on `path`, keyed with the stored key (or unkeyed with an empty key).
  storage::sqlite::Connection connect(const std::filesystem::path& path, std::string_view key);
  storage::sqlite::Connection connect_keyed() { return connect(path_, stored_key(path_)); }
  // Runs `sql` on a keyed second connection; fails the test on error.
  void execute(std::string_view sql);

  // Inserts a complete transcript row with `final_text` and `timestamp`; gives its id.
  int64_t insert_transcript(std::string_view final_text, int64_t timestamp = 1'700'000'000);

 private:
  TempDir dir_;
  std::filesystem::path path_;
  std::shared_ptr<platform::InMemoryKeychain> keychain_ =
      std::make_shared<platform::InMemoryKeychain>();
};

// Runs `sql` on a plaintext SQLite file at `path`, creating it.
void write_plain_database(const std::filesystem::path& path, std::string_view sql);
// The first `count` bytes of the file.
std::string file_head(const std::filesystem::path& path, std::size_t count = 16);
// Overwrites the first page of the history file at `path` in place, under the connections open on
// it: the next operation that reads that page finds the file damaged.
void damage_first_page(const std::filesystem::path& path);
// A SQL integer read from a one-row query.
int64_t query_int(sqlite3* connection, std::string_view sql);

}  // namespace tarnwick::testing
