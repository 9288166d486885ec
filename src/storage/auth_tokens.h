#pragma once

#include <cstdint>
#include <expected>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>

#include "platform/keychain.h"
#include "storage/saved_session.h"

namespace tarnwick::shell {
class App;
}

namespace tarnwick::storage::auth_tokens {

// Every account secret lives in the keychain, under the bundle identifier as service, and every
// write is read back and compared before it counts. Failures are plain message texts.
inline constexpr std::string_view SERVICE = "com.brisendal.tarnwick";
inline constexpr std::string_view SESSION_ITEM = "desktop-auth";
inline constexpr std::string_view PENDING_ITEM = "desktop-auth-pending";
inline constexpr std::string_view REVOCATION_ITEM = "desktop-auth-revocation";
inline constexpr std::string_view SELFTEST_ITEM = "storage-selftest";
inline constexpr std::string_view SETTINGS_STORE = "settings.json";
inline constexpr std::string_view LEGACY_KEY = "authTokens";

// A browser sign-in waiting for its callback.
struct PendingDesktopAuth {
  std::string code_verifier;
  std::string state;
  int64_t created_at = 0;  // Unix seconds

  bool operator==(const PendingDesktopAuth&) const = default;
};

// The item's JSON text; none when the item does not exist.
std::expected<std::optional<nlohmann::json>, std::string> load_keychain(
    platform::Keychain& keychain, std::string_view account);
// Writes the value's compact JSON and checks that it reads back byte for byte.
std::expected<void, std::string> save_keychain(platform::Keychain& keychain,
                                               std::string_view account,
                                               const nlohmann::ordered_json& value);
// An absent item counts as deleted.
std::expected<void, std::string> clear_keychain(platform::Keychain& keychain,
                                                std::string_view account);
// The item's text exactly as stored, to put back later with `restore_keychain`; none when absent.
std::expected<std::optional<std::string>, std::string> snapshot_keychain(
    platform::Keychain& keychain, std::string_view account);
// Puts an item back as `snapshot_keychain` found it: that text, checked by reading it back, or
// no item at all.
std::expected<void, std::string> restore_keychain(platform::Keychain& keychain,
                                                  std::string_view account,
                                                  const std::optional<std::string>& snapshot);

// Removes the legacy "authTokens" key from the settings store and saves it.
std::expected<void, std::string> clear_store(shell::App& app);

// The saved session from the keychain; a session older versions kept in the settings store is
// moved into the keychain on the way.
std::expected<std::optional<saved_session::AuthTokens>, std::string> load_persisted_tokens(
    shell::App& app);

std::expected<std::optional<PendingDesktopAuth>, std::string> load_pending_desktop_auth(
    platform::Keychain& keychain);
std::expected<void, std::string> save_pending_desktop_auth(platform::Keychain& keychain,
                                                           const PendingDesktopAuth& pending);
std::expected<void, std::string> save_pending_desktop_revocation(platform::Keychain& keychain,
                                                                 std::string_view refresh_token);

// Proves the keychain keeps what it is given: writes, reads back and deletes a test item.
std::expected<void, std::string> secure_storage_self_check(platform::Keychain& keychain);

inline constexpr std::string_view LOG_TARGET = "tarnwick_lib::storage::auth_tokens";

}  // namespace tarnwick::storage::auth_tokens
