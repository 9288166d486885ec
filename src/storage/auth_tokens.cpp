/*
 * Keeps the session tokens, a browser sign-in in progress and a token awaiting revocation as JSON
 * items in the keychain, and parses and serializes each kind here. A write counts only once a
 * fresh read returns the same text, and snapshot and restore let a caller put an item back exactly
 * as it was. Loading the session reads the keychain first. Only when that item is absent does it
 * move a session left in the settings store into the keychain, removing the plain copy before
 * anything else.
 */
#include "storage/auth_tokens.h"

#include "base/json_input.h"
#include "base/log.h"
#include "base/try.h"
#include "crypto/digest.h"
#include "shell/app.h"
#include "text/unicode.h"

namespace tarnwick::storage::auth_tokens {

namespace {

// Older web sign-ins stored a cookie assignment instead of a refresh token; such a value can
// never be renewed, so it is not worth moving.
constexpr std::string_view SESSION_COOKIE_ASSIGNMENT = "__Secure-tarnwick.session-token=";

// Keeps only the parser's message text, the failure form used across this file.
std::expected<nlohmann::json, std::string> parse_json(const std::string& text) {
  auto parsed = json_input::parse(text);
  if (!parsed) return std::unexpected(std::move(parsed.error().message));
  return std::move(*parsed);
}

// Every key is checked for presence before any type, so {"codeVerifier":1,"state":"s"} reports the
// missing createdAt rather than the wrong type; a createdAt of 1.5 fails as not i64.
std::expected<PendingDesktopAuth, std::string> pending_from_json(const nlohmann::json& value) {
  if (!value.is_object())
    return std::unexpected(std::string("invalid type: expected struct PendingDesktopAuth"));
  PendingDesktopAuth pending;
  for (const char* key : {"codeVerifier", "state", "createdAt"}) {
    if (!value.contains(key)) return std::unexpected(std::string("missing field `") + key + "`");
  }
  const auto& verifier = value["codeVerifier"];
  const auto& state = value["state"];
  const auto& created = value["createdAt"];
  if (!verifier.is_string() || !state.is_string()) {
    return std::unexpected(std::string("invalid type: expected a string"));
  }
  if (!created.is_number_integer())
    return std::unexpected(std::string("invalid type: expected i64"));
  pending.code_verifier = verifier.get<std::string>();
  pending.state = state.get<std::string>();
  pending.created_at = created.get<int64_t>();
  return pending;
}

// Uses the same keys that pending_from_json reads, in insertion order, so a saved item loads back
// unchanged.
nlohmann::ordered_json to_json(const PendingDesktopAuth& pending) {
  nlohmann::ordered_json out;
  out["codeVerifier"] = pending.code_verifier;
  out["state"] = pending.state;
  out["createdAt"] = pending.created_at;
  return out;
}

// Writes `text` and reads it back through a fresh lookup; only an identical read-back counts.
std::expected<void, std::string> write_verified(platform::Keychain& keychain,
                                                std::string_view account, const std::string& text) {
  // A failed write is reported as is, without reading back.
  if (auto written = keychain.write(SERVICE, account, text); !written) {
    return std::unexpected(written.error().message());
  }
  auto read_back = keychain.read(SERVICE, account);
  if (!read_back) {
    return std::unexpected("Keychain write verification failed for '" + std::string(account) +
                           "': " + read_back.error().message());
  }
  // Exact text comparison: a store that changes even whitespace fails the check.
  if (*read_back != text) {
    return std::unexpected("Keychain write verification failed for '" + std::string(account) +
                           "': read-back did not match");
  }
  return {};
}

// Worth moving only with a non-blank refresh token that holds no session-cookie assignment; "  "
// or "__Secure-tarnwick.session-token=abc" is dropped.
bool worth_keeping(const saved_session::AuthTokens& legacy) {
  if (!legacy.refresh_token) return false;
  const auto refresh = text::unicode::trim(*legacy.refresh_token);
  return !refresh.empty() &&
         legacy.refresh_token->find(SESSION_COOKIE_ASSIGNMENT) == std::string::npos;
}

std::expected<std::optional<saved_session::AuthTokens>, std::string> migrate_legacy_session(
    shell::App& app) {
  auto store = app.stores().get(SETTINGS_STORE);
  if (!store) return std::unexpected("Failed to open settings store: " + store.error());
  const auto legacy_value = (*store)->get(LEGACY_KEY);
  // No legacy value means no session, and the keychain is left as it was.
  if (!legacy_value) return std::optional<saved_session::AuthTokens>();
  auto legacy = saved_session::auth_tokens_from_json(*legacy_value);
  // An unreadable legacy value is reported and stays in the store.
  if (!legacy) return std::unexpected(legacy.error());
  // The plain-text copy goes first: whatever happens next, it must not stay on disk.
  TRY_VOID(clear_store(app));
  // The store is already cleared, so a dropped session is gone for good and the caller sees none.
  if (!worth_keeping(*legacy)) return std::optional<saved_session::AuthTokens>();
  // Should this save fail, the plain copy is already removed.
  TRY_VOID(save_keychain(app.platform().keychain.operator*(), SESSION_ITEM,
                         saved_session::to_json(*legacy)));
  return std::optional<saved_session::AuthTokens>(std::move(*legacy));
}

}  // namespace

std::expected<std::optional<nlohmann::json>, std::string> load_keychain(
    platform::Keychain& keychain, std::string_view account) {
  auto secret = keychain.read(SERVICE, account);
  if (!secret) {
    // Only a missing item counts as no value; any other keychain failure is an error.
    if (secret.error().kind == platform::KeychainError::Kind::NotFound) {
      return std::optional<nlohmann::json>();
    }
    return std::unexpected(secret.error().message());
  }
  // Text that is not JSON is an error, not an absent item.
  auto value = parse_json(*secret);
  if (!value) return std::unexpected(value.error());
  return std::optional<nlohmann::json>(std::move(*value));
}

std::expected<void, std::string> save_keychain(platform::Keychain& keychain,
                                               std::string_view account,
                                               const nlohmann::ordered_json& value) {
  // dump() without an indent gives compact text, the exact string compared on read-back.
  return write_verified(keychain, account, value.dump());
}

std::expected<std::optional<std::string>, std::string> snapshot_keychain(
    platform::Keychain& keychain, std::string_view account) {
  // Returns the raw text without parsing, so even an item that is not valid JSON can be restored
  // byte for byte.
  auto secret = keychain.read(SERVICE, account);
  if (secret) return std::optional<std::string>(std::move(*secret));
  if (secret.error().kind == platform::KeychainError::Kind::NotFound) {
    return std::optional<std::string>();
  }
  return std::unexpected(secret.error().message());
}

std::expected<void, std::string> restore_keychain(platform::Keychain& keychain,
                                                  std::string_view account,
                                                  const std::optional<std::string>& snapshot) {
  if (!snapshot) return clear_keychain(keychain, account);
  return write_verified(keychain, account, *snapshot);
}

std::expected<void, std::string> clear_keychain(platform::Keychain& keychain,
                                                std::string_view account) {
  auto removed = keychain.remove(SERVICE, account);
  if (!removed && removed.error().kind != platform::KeychainError::Kind::NotFound) {
    return std::unexpected(removed.error().message());
  }
  return {};
}

std::expected<void, std::string> clear_store(shell::App& app) {
  auto store = app.stores().get(SETTINGS_STORE);
  if (!store) return std::unexpected("Failed to open settings store: " + store.error());
  (*store)->erase(LEGACY_KEY);
  if (auto saved = (*store)->save(); !saved) {
    return std::unexpected("Failed to clear settings store: " + saved.error());
  }
  return {};
}

std::expected<std::optional<saved_session::AuthTokens>, std::string> load_persisted_tokens(
    shell::App& app) {
  auto& keychain = *app.platform().keychain;
  auto stored = load_keychain(keychain, SESSION_ITEM);
  // A keychain item that does not parse as tokens becomes an error here, so it is logged and
  // returned like a failed read and never falls through to the legacy migration.
  if (stored && *stored) {
    auto tokens = saved_session::auth_tokens_from_json(**stored);
    if (tokens) return std::optional<saved_session::AuthTokens>(std::move(*tokens));
    stored = std::unexpected(tokens.error());
  }
  if (!stored) {
    log::warn(LOG_TARGET, "keychain read for auth tokens FAILED: {}", stored.error());
    return std::unexpected(stored.error());
  }
  // Reached only when the keychain has no session item.
  return migrate_legacy_session(app);
}

std::expected<std::optional<PendingDesktopAuth>, std::string> load_pending_desktop_auth(
    platform::Keychain& keychain) {
  auto stored = TRY(load_keychain(keychain, PENDING_ITEM));
  if (!stored) return std::optional<PendingDesktopAuth>();
  auto pending = TRY(pending_from_json(*stored));
  return std::optional<PendingDesktopAuth>(std::move(pending));
}

std::expected<void, std::string> save_pending_desktop_auth(platform::Keychain& keychain,
                                                           const PendingDesktopAuth& pending) {
  return save_keychain(keychain, PENDING_ITEM, to_json(pending));
}

std::expected<void, std::string> save_pending_desktop_revocation(platform::Keychain& keychain,
                                                                 std::string_view refresh_token) {
  // Stored as a JSON string, so token abc is kept as the text "abc" with its quotes.
  return save_keychain(keychain, REVOCATION_ITEM,
                       nlohmann::ordered_json(std::string(refresh_token)));
}

std::expected<void, std::string> secure_storage_self_check(platform::Keychain& keychain) {
  // A fresh random value, so an item left by an earlier check cannot pass.
  const std::string expected_value = "selftest-" + crypto::random_uuid_v4();
  TRY_VOID(save_keychain(keychain, SELFTEST_ITEM, nlohmann::ordered_json(expected_value)));
  auto stored = TRY(load_keychain(keychain, SELFTEST_ITEM));
  (void)clear_keychain(keychain, SELFTEST_ITEM);
  // The write was verified, yet a later load found no item.
  if (!stored)
    return std::unexpected(std::string("secure storage did not retain a test credential"));
  if (!stored->is_string() || stored->get<std::string>() != expected_value) {
    return std::unexpected(std::string("secure storage round-trip returned an unexpected value"));
  }
  return {};
}

}  // namespace tarnwick::storage::auth_tokens
