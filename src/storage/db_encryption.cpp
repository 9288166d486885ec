#include "storage/db_encryption.h"

#include <fmt/format.h>
#include <unicode/unistr.h>

#include <cstdint>
#include <stop_token>
#include <system_error>
#include <utility>

#include "base/log.h"
#include "base/try.h"
#include "crypto/digest.h"
#include "platform/utf8.h"
#include "storage/db_failure.h"

namespace tarnwick::storage::db_encryption {

namespace {

namespace fs = std::filesystem;

constexpr std::string_view NEITHER_READABLE =
    "database is neither readable with the given key nor a plain SQLite file";
constexpr std::string_view UNREADABLE_COPY =
    "migration produced an unreadable database; original left untouched";
constexpr std::string_view CUT_SHORT =
    "database file is empty or cut short ({} bytes, less than its first page)";
// SQLCipher's page size: every history file this program wrote holds at least one whole page.
constexpr std::uintmax_t FIRST_PAGE_BYTES = 4096;

std::string utf8_lossy(const std::string& bytes) {
  if (platform::is_valid_utf8(bytes)) return bytes;
  std::string repaired;
  icu::UnicodeString::fromUTF8(icu::StringPiece(bytes.data(), static_cast<int32_t>(bytes.size())))
      .toUTF8String(repaired);
  return repaired;
}

// SQLCipher reads x'<hex>' as the key bytes themselves and skips key derivation.
std::string raw_key_text(std::string_view key) { return "x'" + std::string(key) + "'"; }

std::string sql_string_literal(std::string_view text) {
  std::string literal = "'";
  for (const char c : text) {
    literal.push_back(c);
    if (c == '\'') literal.push_back('\'');
  }
  literal.push_back('\'');
  return literal;
}

using db_failure::Failure;
using Opened = std::expected<sqlite::Connection, Failure>;

Failure damage(std::string text) {
  return {.text = std::move(text), .kind = db_failure::Kind::Damage};
}

sqlite::Result<void> apply_key(sqlite3* connection, std::string_view key) {
  return sqlite::execute_batch(connection, "PRAGMA key = " + sql_string_literal(raw_key_text(key)));
}

Opened open_plain(const fs::path& path, std::stop_token stop) {
  auto connection = sqlite::open(path, std::move(stop));
  if (!connection) return std::unexpected(db_failure::of_engine(connection.error()));
  return std::move(*connection);
}

Opened open_keyed(const fs::path& path, std::string_view key, std::stop_token stop) {
  auto connection = TRY(open_plain(path, std::move(stop)));
  if (auto keyed = apply_key(connection.get(), key); !keyed) {
    return std::unexpected(db_failure::of_engine(keyed.error()));
  }
  return connection;
}

sqlite::Result<void> read_schema(sqlite3* connection) {
  auto statement =
      TRY(sqlite::Statement::prepare(connection, "SELECT count(*) FROM sqlite_master"));
  TRY_VOID(statement.one<int64_t>([](const sqlite::Statement& row) { return row.int64_at(0); }));
  return {};
}

// Only a file that reads as something else than a history under this key may be tried another
// way. One that could not be read at all (locked by another program, refused, an I/O error) says
// nothing of its content, and that failure is the answer.
bool does_not_fit(const sqlite::SqliteError& error) {
  return db_failure::of_engine_code(error.code) == db_failure::Kind::Damage;
}

bool is_present(const fs::path& path) {
  std::error_code error;
  return fs::exists(fs::status(path, error));
}

void remove_ignoring_failure(const fs::path& path) {
  std::error_code ignored;
  fs::remove(path, ignored);
}

bool is_entry(const fs::path& path) {
  std::error_code error;
  return fs::exists(fs::symlink_status(path, error));
}

// The plaintext original of a finished conversion must not outlive it. Its delete is tried again
// at every open until it succeeds; until then the file is never taken for the history.
void remove_plaintext_copy(const fs::path& legacy) {
  std::error_code error;
  fs::remove(legacy, error);
  if (error) {
    log::error(LOG_TARGET,
               "could not delete the plaintext copy {} of the converted history ({}); trying "
               "again at the next start",
               legacy.string(), error.message());
  }
}

// A conversion is interrupted between moving the plaintext aside and putting the encrypted copy
// in its place only while that copy is still there. A plaintext copy alone is what a conversion
// that finished left when its delete failed.
bool conversion_interrupted(const fs::path& path) {
  return is_entry(legacy_plaintext_path(path)) && is_entry(migrating_path(path));
}

std::expected<void, Failure> export_encrypted_copy(const fs::path& path, const fs::path& copy,
                                                   std::string_view key, std::stop_token stop) {
  auto plain = TRY(open_plain(path, std::move(stop)));
  auto run = [&]() -> sqlite::Result<void> {
    auto attach =
        TRY(sqlite::Statement::prepare(plain.get(), "ATTACH DATABASE ?1 AS encrypted KEY ?2"));
    TRY_VOID(attach.bind(1, std::string_view(copy.native())));
    TRY_VOID(attach.bind(2, std::string_view(raw_key_text(key))));
    TRY_VOID(attach.run());
    auto exported =
        TRY(sqlite::Statement::prepare(plain.get(), "SELECT sqlcipher_export('encrypted')"));
    // Run to completion so that no statement is still busy when the copy is detached.
    TRY_VOID(exported.run());
    return sqlite::execute_batch(plain.get(), "DETACH DATABASE encrypted");
  };
  if (auto exported = run(); !exported)
    return std::unexpected(db_failure::of_engine(exported.error()));
  return {};
}

}  // namespace

std::string key_identifier_for_path(const fs::path& path) {
  return "db-key-" + crypto::sha256_hex(utf8_lossy(path.native()));
}

fs::path migrating_path(const fs::path& path) {
  return fs::path(path).replace_extension("db.migrating");
}

fs::path legacy_plaintext_path(const fs::path& path) {
  return fs::path(path).replace_extension("db.legacy-plaintext");
}

std::expected<void, std::string> set_key(sqlite3* connection, std::string_view key) {
  auto keyed = apply_key(connection, key);
  if (!keyed) return std::unexpected(std::move(keyed.error().message));
  return {};
}

bool can_read(sqlite3* connection) { return read_schema(connection).has_value(); }

std::expected<sqlite::Connection, Failure> open_and_migrate(const fs::path& path,
                                                            std::string_view key,
                                                            KeyOrigin key_origin,
                                                            std::stop_token stop) {
  const auto legacy = legacy_plaintext_path(path);
  if (!is_present(path) && conversion_interrupted(path)) {
    // The history is all in the plaintext file, so convert it again.
    log::warn(LOG_TARGET, "finishing the interrupted conversion of {}", path.string());
    std::error_code error;
    fs::rename(legacy, path, error);
    if (error) return std::unexpected(db_failure::of_file_system(error.message()));
  } else if (is_entry(legacy) && !conversion_interrupted(path)) {
    remove_plaintext_copy(legacy);
  }
  if (!is_present(path)) return open_keyed(path, key, stop);

  // The program writes a whole page the first time it opens a history with its key; with that
  // key stored, less than a page is what is left of a history, not a new one.
  std::error_code size_error;
  if (const auto size = fs::file_size(path, size_error);
      key_origin == KeyOrigin::Stored && !size_error && size < FIRST_PAGE_BYTES) {
    return std::unexpected(damage(fmt::format(CUT_SHORT, size)));
  }

  auto keyed = TRY(open_keyed(path, key, stop));
  const auto keyed_read = read_schema(keyed.get());
  if (keyed_read) return keyed;
  if (!does_not_fit(keyed_read.error()))
    return std::unexpected(db_failure::of_engine(keyed_read.error()));
  keyed.reset();

  auto plain = TRY(open_plain(path, stop));
  const auto plain_read = read_schema(plain.get());
  if (!plain_read) {
    if (!does_not_fit(plain_read.error()))
      return std::unexpected(db_failure::of_engine(plain_read.error()));
    return std::unexpected(damage(std::string(NEITHER_READABLE)));
  }
  plain.reset();
  return migrate_plaintext_to_encrypted(path, key, stop);
}

std::expected<sqlite::Connection, Failure> migrate_plaintext_to_encrypted(const fs::path& path,
                                                                          std::string_view key,
                                                                          std::stop_token stop) {
  const auto copy = migrating_path(path);
  const auto legacy = legacy_plaintext_path(path);
  remove_ignoring_failure(copy);
  TRY_VOID(export_encrypted_copy(path, copy, key, stop));

  {
    auto check = TRY(open_keyed(copy, key, stop));
    if (!can_read(check.get())) {
      check.reset();
      remove_ignoring_failure(copy);
      // The original reads fine: whatever went wrong, it was not the history's damage.
      return std::unexpected(Failure{.text = std::string(UNREADABLE_COPY)});
    }
  }

  remove_ignoring_failure(legacy);
  std::error_code error;
  fs::rename(path, legacy, error);
  if (error) return std::unexpected(db_failure::of_file_system(error.message()));
  fs::rename(copy, path, error);
  if (error) {
    std::error_code ignored;
    fs::rename(legacy, path, ignored);
    return std::unexpected(
        db_failure::of_file_system("failed to install migrated database: " + error.message()));
  }
  // No plaintext copy of the history may stay behind.
  remove_plaintext_copy(legacy);
  return open_keyed(path, key, stop);
}

}  // namespace tarnwick::storage::db_encryption
