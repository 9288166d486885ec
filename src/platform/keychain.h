#pragma once

#include <expected>
#include <string>
#include <string_view>

namespace tarnwick::platform {

// A keychain failure. `message()` is the text users and logs see.
struct KeychainError {
  enum class Kind {
    NotFound,     // no such item
    Unavailable,  // the keychain cannot be reached, is locked or is read-only
    Platform,     // any other failure of the keychain service
    NotUtf8,      // the stored secret is not UTF-8 text
  };
  Kind kind;
  std::string detail;  // the service's own description

  std::string message() const;

  static KeychainError not_found() { return {Kind::NotFound, {}}; }
  static KeychainError unavailable(std::string detail) { return {Kind::Unavailable, std::move(detail)}; }
  static KeychainError platform(std::string detail) { return {Kind::Platform, std::move(detail)}; }
};

// Generic passwords keyed by (service, account). Implementations are thread-safe.
class Keychain {
 public:
  virtual ~Keychain() = default;
  [[nodiscard]] virtual std::expected<std::string, KeychainError> read(std::string_view service,
                                                                       std::string_view account) = 0;
  [[nodiscard]] virtual std::expected<void, KeychainError> write(std::string_view service,
                                                                 std::string_view account,
                                                                 std::string_view secret) = 0;
  // Deleting an absent item fails with Kind::NotFound.
  [[nodiscard]] virtual std::expected<void, KeychainError> remove(std::string_view service,
                                                                  std::string_view account) = 0;
};

}  // namespace tarnwick::platform
