#pragma once

#include "platform/keychain.h"

namespace tarnwick::platform {

// The keychain on Linux: generic passwords in the Secret Service (GNOME Keyring and friends)
// through libsecret, with attributes "service" and "account". Thread-safe (libsecret's sync calls
// run their own main context).
class SecretServiceKeychain final : public Keychain {
 public:
  std::expected<std::string, KeychainError> read(std::string_view service,
                                                 std::string_view account) override;
  std::expected<void, KeychainError> write(std::string_view service, std::string_view account,
                                           std::string_view secret) override;
  std::expected<void, KeychainError> remove(std::string_view service,
                                            std::string_view account) override;
};

}  // namespace tarnwick::platform
