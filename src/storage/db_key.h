#pragma once

#include <expected>
#include <filesystem>
#include <string>

#include "storage/db_encryption.h"

namespace tarnwick::platform {
class Keychain;
}

namespace tarnwick::storage::db_key {

// The history database's key for `path`: 64 lower-case hex digits kept in the keychain item
// db_encryption::key_identifier_for_path(path) under the bundle identifier. On first use a new
// random key is made, stored and read back; only a key that reads back identical is used. Any
// keychain failure other than a missing item gives the keychain's text and makes no new key.
struct DbKey {
  std::string hex;
  db_encryption::KeyOrigin origin = db_encryption::KeyOrigin::Stored;
};
[[nodiscard]] std::expected<DbKey, std::string> load_or_create_key(
    platform::Keychain& keychain, const std::filesystem::path& path);

}  // namespace tarnwick::storage::db_key
