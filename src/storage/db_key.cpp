/*
 * Gives the history database its key: an existing keychain item is returned as it is, and only a
 * keychain that reports the item missing gets a newly generated key, handed out once it reads back
 * unchanged. The KeyOrigin returned tells the opener whether a file under this key may already
 * exist.
 */
#include "storage/db_key.h"

#include <algorithm>

#include "crypto/digest.h"
#include "platform/keychain.h"
#include "storage/auth_tokens.h"
#include "storage/db_encryption.h"

namespace tarnwick::storage::db_key {

namespace {

using platform::KeychainError;

// A version-4 UUID in its usual text form is 32 hex digits and four dashes; removing the dashes
// leaves the digits.
std::string uuid_hex() {
  std::string uuid = crypto::random_uuid_v4();
  std::erase(uuid, '-');
  return uuid;
}

// The 32 bytes of two version-4 UUIDs, in lower-case hex.
std::string generate_key() { return uuid_hex() + uuid_hex(); }

std::expected<std::string, std::string> store_new_key(platform::Keychain& keychain,
                                                      const std::filesystem::path& path) {
  const std::string key = generate_key();
  if (auto written =
          keychain.write(auth_tokens::SERVICE, db_encryption::key_identifier_for_path(path), key);
      !written) {
    return std::unexpected(written.error().message());
  }
  auto read_back =
      keychain.read(auth_tokens::SERVICE, db_encryption::key_identifier_for_path(path));
  if (!read_back)
    return std::unexpected("Keychain write verification failed: " + read_back.error().message());
  if (*read_back != key) {
    return std::unexpected(
        std::string("Keychain write verification failed: read-back did not match"));
  }
  return key;
}

}  // namespace

std::expected<DbKey, std::string> load_or_create_key(platform::Keychain& keychain,
                                                     const std::filesystem::path& path) {
  auto stored = keychain.read(auth_tokens::SERVICE, db_encryption::key_identifier_for_path(path));
  if (stored) return DbKey{std::move(*stored), db_encryption::KeyOrigin::Stored};
  // A keychain that is locked or refuses access says nothing about whether a key exists, so no key
  // is made in its place.
  if (stored.error().kind != KeychainError::Kind::NotFound)
    return std::unexpected(stored.error().message());
  auto created = store_new_key(keychain, path);
  if (!created) return std::unexpected(std::move(created.error()));
  return DbKey{std::move(*created), db_encryption::KeyOrigin::Created};
}

}  // namespace tarnwick::storage::db_key
