#pragma once

#include <cstdint>
#include <expected>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "runtime/poisoning_mutex.h"
#include "storage/models.h"
#include "storage/sqlite.h"

namespace tarnwick::platform {
class Keychain;
}

namespace tarnwick::storage::db {

// The history database's error. Users see `display()`.
class DbError {
 public:
  enum class Kind { Sqlite, Poisoned, InvalidDate, Encryption };

  // Any failure of the engine or the driver. Implicit, so driver results propagate with TRY.
  DbError(sqlite::SqliteError cause) : kind_(Kind::Sqlite), cause_(std::move(cause)) {}  // NOLINT
  static DbError poisoned() { return DbError(Kind::Poisoned, {}); }
  static DbError invalid_date(std::string text) {
    return DbError(Kind::InvalidDate, std::move(text));
  }
  // Any failure while opening a connection: folder, file, key, conversion.
  static DbError encryption(std::string text) { return DbError(Kind::Encryption, std::move(text)); }
  // An Encryption failure where the keychain could not give the key: the file was not looked at.
  static DbError keychain(std::string text);

  Kind kind() const { return kind_; }
  bool is_keychain_failure() const { return keychain_failure_; }
  // The driver error behind a Sqlite failure; null for the other kinds.
  const sqlite::SqliteError* cause() const { return cause_ ? &*cause_ : nullptr; }

  std::string display() const;
  // The variant's name and, for those that carry one, the carried value in parentheses.
  std::string debug() const;

 private:
  DbError(Kind kind, std::string text) : kind_(kind), text_(std::move(text)) {}

  Kind kind_;
  std::string text_;
  std::optional<sqlite::SqliteError> cause_;
  bool keychain_failure_ = false;
};

template <typename T>
using DbResult = std::expected<T, DbError>;

// The one handle on the history database of the current data root: one SQLCipher connection
// behind one lock. Every operation holds the lock for its whole run, so operations from any
// thread are serialised and the connection (opened without the engine's own mutex) is never
// used concurrently. An operation that ends by an exception marks the lock poisoned for good:
// every later operation, `reopen` included, then fails with Poisoned. Shared by reference
// count; the connection closes with the last owner.
class Database {
 public:
  // Opens `path` (key from `keychain`, creating the file, converting a plaintext one), registers
  // `unicode_lower` and creates or upgrades the schema. Never gives a half-opened handle.
  [[nodiscard]] static DbResult<std::shared_ptr<Database>> open(
      const std::filesystem::path& path, std::shared_ptr<platform::Keychain> keychain);

  Database(const Database&) = delete;
  Database& operator=(const Database&) = delete;

  // Re-points this handle at the database at `path` (an account switch). When the new file
  // cannot be opened the current connection stays in use; once swapped in, the new connection is
  // upgraded before anyone else can use it, and an upgrade failure is returned with the new
  // connection in place. No quarantine here.
  [[nodiscard]] DbResult<void> reopen(const std::filesystem::path& path);

  // Creates missing tables, indexes and columns. Idempotent.
  [[nodiscard]] DbResult<void> init_schema();

  // ---- transcript reads; listings are newest first (timestamp, then id, descending)
  [[nodiscard]] DbResult<std::optional<models::TranscriptRecord>> get_transcript(int64_t id);
  [[nodiscard]] DbResult<std::vector<models::TranscriptRecord>> get_transcript_history(
      int64_t limit, int64_t offset);
  [[nodiscard]] DbResult<std::optional<models::TranscriptRecord>> get_last_transcript();
  [[nodiscard]] DbResult<int64_t> count_transcripts();
  // Case-insensitive match anywhere in the final text, with %, _ and \ taken literally. A blank
  // query lists (and counts) the plain history.
  [[nodiscard]] DbResult<std::vector<models::TranscriptRecord>> search_transcripts(
      std::string_view query, int64_t limit, int64_t offset);
  [[nodiscard]] DbResult<int64_t> count_transcript_matches(std::string_view query);

  // The LIKE pattern for a search query (escape character \), none for a blank query.
  static std::optional<std::string> like_pattern(std::string_view query);
  // One transcript on a connection whose lock the caller already holds; no row is an error.
  static DbResult<models::TranscriptRecord> get_transcript_from_connection(sqlite3* connection,
                                                                           int64_t id);
  // Reads a row of the transcript column list.
  static sqlite::Result<models::TranscriptRecord> row_to_transcript(const sqlite::Statement& row);

  // Marks the lock poisoned as a fault inside an operation would.
  void poison_for_testing();

 private:
  explicit Database(std::shared_ptr<platform::Keychain> keychain)
      : keychain_(std::move(keychain)) {}

  // A keyed connection for `path` with `unicode_lower` registered.
  DbResult<sqlite::Connection> open_connection(const std::filesystem::path& path) const;
  // The steps of init_schema on a connection whose lock the caller holds.
  static DbResult<void> upgrade_schema(sqlite3* connection);

  // Runs `operation(sqlite3*)` under the lock; Poisoned, without touching the connection, when the
  // lock is poisoned.
  template <typename Operation>
  std::invoke_result_t<Operation, sqlite3*> with_connection(Operation&& operation) {
    auto guard = connection_.lock();
    if (!guard) return std::unexpected(DbError::poisoned());
    return operation((**guard).get());
  }

  const std::shared_ptr<platform::Keychain> keychain_;
  runtime::PoisoningMutex<sqlite::Connection> connection_;
};

}  // namespace tarnwick::storage::db
