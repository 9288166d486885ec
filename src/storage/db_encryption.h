#pragma once

#include <expected>
#include <filesystem>
#include <stop_token>
#include <string>
#include <string_view>

#include "storage/db_failure.h"
#include "storage/sqlite.h"

namespace tarnwick::storage::db_encryption {

// The history database is encrypted with a raw 256-bit key (64 hex digits, see db_key). These
// helpers key connections and decide, when a file is opened, between an encrypted file, a new
// one and a legacy plaintext one, which they convert in place. A failed open gives the text that
// ends up in DbError::Encryption and what the failure says of the file: damage only when the file
// is cut short, or was read and is no history under its key nor a plain database. Stateless;
// callers own the connections they are given.

// The keychain account of the key for `path`: "db-key-" and the hex SHA-256 of the path's text
// as given (not resolved or normalised; bytes that are not UTF-8 become U+FFFD).
std::string key_identifier_for_path(const std::filesystem::path& path);

// Side files of a conversion, next to the database: the encrypted copy being built, and the
// plaintext original while the copy takes its place.
std::filesystem::path migrating_path(const std::filesystem::path& path);
std::filesystem::path legacy_plaintext_path(const std::filesystem::path& path);

// Keys `connection` with `key` taken as raw key bytes, not as a passphrase. Must run before any
// other statement on the connection.
[[nodiscard]] std::expected<void, std::string> set_key(sqlite3* connection, std::string_view key);

// Whether the schema can be read, that is whether the key (or its absence) fits the file. False
// also when the file could not be read at all (locked by another program, an I/O error).
bool can_read(sqlite3* connection);

// Whether the key was already in the keychain or was made for this open.
enum class KeyOrigin { Stored, Created };

// Opens `path` keyed with `key`: a missing file is created encrypted, an encrypted file is
// opened, a plaintext file is converted first. A conversion interrupted after the plaintext
// file was moved aside is finished rather than starting an empty database. The plaintext copy a
// finished conversion could not delete is deleted now, never opened. With a stored key, a file
// shorter than one page is refused: it is what remains of a history, not a new one. The
// connection's waits on a locked file end once `stop` is requested (sqlite::open).
[[nodiscard]] std::expected<sqlite::Connection, db_failure::Failure> open_and_migrate(
    const std::filesystem::path& path, std::string_view key, KeyOrigin key_origin,
    std::stop_token stop = {});

// Replaces the plaintext database at `path` with an encrypted copy under `key` and gives a keyed
// connection on it. On failure the plaintext file stays where it was.
[[nodiscard]] std::expected<sqlite::Connection, db_failure::Failure> migrate_plaintext_to_encrypted(
    const std::filesystem::path& path, std::string_view key, std::stop_token stop = {});

inline constexpr std::string_view LOG_TARGET = "tarnwick_lib::storage::db_encryption";

}  // namespace tarnwick::storage::db_encryption
