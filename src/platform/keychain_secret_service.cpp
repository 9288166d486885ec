/*
 * Stores, looks up and clears generic passwords in the Secret Service through libsecret's
 * synchronous password calls, matching items by the "service" and "account" attributes of one
 * fixed schema. Each call copies its string_views into std::strings because libsecret takes
 * NUL-terminated text. It then takes any GError into a unique_ptr so it is freed on every path,
 * and maps it to a KeychainError. A null lookup or a false clear with no error means the item is
 * absent.
 */
#include "platform/keychain_secret_service.h"

#include <libsecret/secret.h>

#include <memory>
#include <string>

#include "platform/utf8.h"

namespace tarnwick::platform {

namespace {

const SecretSchema* schema() {
  // Built once on first use and kept for the program's life. SECRET_SCHEMA_DONT_MATCH_NAME makes
  // lookups match by attributes alone, not by schema name. The entry with a null name ends the
  // attribute list, and the trailing zeros and nulls fill the struct's remaining fields.
  static const SecretSchema SCHEMA = {
      "com.brisendal.tarnwick.GenericPassword",
      SECRET_SCHEMA_DONT_MATCH_NAME,
      {
          {"service", SECRET_SCHEMA_ATTRIBUTE_STRING},
          {"account", SECRET_SCHEMA_ATTRIBUTE_STRING},
          {nullptr, SecretSchemaAttributeType(0)},
      },
      0, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr};
  return &SCHEMA;
}

struct GErrorFree {
  void operator()(GError* error) const noexcept { g_error_free(error); }
};
using ErrorHandle = std::unique_ptr<GError, GErrorFree>;

struct PasswordFree {
  // Passwords returned by libsecret are released with secret_password_free, not plain free.
  void operator()(gchar* password) const noexcept { secret_password_free(password); }
};

KeychainError to_keychain_error(const GError& error) {
  // A GError's message may be null, so a fixed text takes its place.
  std::string detail = error.message ? error.message : "unknown error";
  // No bus, no Secret Service, or a locked collection: the keychain cannot be reached.
  if (error.domain == G_DBUS_ERROR || error.domain == G_IO_ERROR ||
      (error.domain == SECRET_ERROR && error.code == SECRET_ERROR_IS_LOCKED)) {
    return KeychainError::unavailable(std::move(detail));
  }
  if (error.domain == SECRET_ERROR && error.code == SECRET_ERROR_NO_SUCH_OBJECT) {
    return KeychainError::not_found();
  }
  return KeychainError::platform(std::move(detail));
}

}  // namespace

std::expected<std::string, KeychainError> SecretServiceKeychain::read(std::string_view service,
                                                                      std::string_view account) {
  const std::string service_text(service), account_text(account);
  GError* raw_error = nullptr;
  std::unique_ptr<gchar, PasswordFree> password(
      secret_password_lookup_sync(schema(), nullptr, &raw_error, "service", service_text.c_str(),
                                  "account", account_text.c_str(), nullptr));
  ErrorHandle error(raw_error);
  // An error wins over any result, so it is checked before the password.
  if (error) return std::unexpected(to_keychain_error(*error));
  // No error and no password: no item matched the attributes.
  if (!password) return std::unexpected(KeychainError::not_found());
  std::string secret(password.get());
  // A stored secret that is not UTF-8 fails here with NotUtf8 instead of reaching callers.
  if (!is_valid_utf8(secret)) return std::unexpected(KeychainError{KeychainError::Kind::NotUtf8, {}});
  return secret;
}

std::expected<void, KeychainError> SecretServiceKeychain::write(std::string_view service,
                                                                std::string_view account,
                                                                std::string_view secret) {
  const std::string service_text(service), account_text(account), secret_text(secret);
  // The item's label joins the two with a space, e.g. service "api" and account "me" give "api
  // me".
  const std::string label = service_text + " " + account_text;
  GError* raw_error = nullptr;
  // Goes to the default collection; libsecret updates an item with the same attributes in place,
  // so a second write replaces the secret.
  const gboolean stored = secret_password_store_sync(
      schema(), SECRET_COLLECTION_DEFAULT, label.c_str(), secret_text.c_str(), nullptr, &raw_error,
      "service", service_text.c_str(), "account", account_text.c_str(), nullptr);
  ErrorHandle error(raw_error);
  if (error) return std::unexpected(to_keychain_error(*error));
  // A false result without an error still becomes a platform error.
  if (!stored) return std::unexpected(KeychainError::platform("the item was not stored"));
  return {};
}

std::expected<void, KeychainError> SecretServiceKeychain::remove(std::string_view service,
                                                                 std::string_view account) {
  const std::string service_text(service), account_text(account);
  GError* raw_error = nullptr;
  const gboolean removed =
      secret_password_clear_sync(schema(), nullptr, &raw_error, "service", service_text.c_str(),
                                 "account", account_text.c_str(), nullptr);
  ErrorHandle error(raw_error);
  if (error) return std::unexpected(to_keychain_error(*error));
  // Clear returns false when nothing matched, which the Keychain contract reports as NotFound.
  if (!removed) return std::unexpected(KeychainError::not_found());
  return {};
}

}  // namespace tarnwick::platform
