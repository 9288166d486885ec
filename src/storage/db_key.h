#pragma once

#include <expected>
#include <filesystem>
#include <string>

namespace tarnwick::platform {
class Keychain;
}

namespace tarnwick::storage::db_key {

// The history database's key for `path`: 64 lower-case hex digits kept in the keychain item
// db_encryption::key_identifier_for_path(path) under the bundle identifier. On first use a new
// random key is made, stored and read back; only a key that reads back identical is used. Any
// keychain failure other than a missing item gives the keychain's text and makes no new key.
[[nodiscard]] std::expected<std::string, std::string> load_or_create_key(
    platform::Keychain& keychain, const std::filesystem::path& path);

}  // namespace tarnwick::storage::db_key
