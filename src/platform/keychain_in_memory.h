#pragma once

#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <utility>

#include "platform/keychain.h"

namespace tarnwick::platform {

// A keychain held in memory, for tests, with faults to inject: writes that fail, read-backs that
// differ from what was written, a keychain that cannot be reached. Thread-safe.
class InMemoryKeychain final : public Keychain {
 public:
  std::expected<std::string, KeychainError> read(std::string_view service,
                                                 std::string_view account) override;
  std::expected<void, KeychainError> write(std::string_view service, std::string_view account,
                                           std::string_view secret) override;
  std::expected<void, KeychainError> remove(std::string_view service,
                                            std::string_view account) override;

  void fail_next_write(KeychainError error);
  void fail_next_read(KeychainError error);
  // Every write stores `secret` + this suffix, so a read-back differs from what was written.
  void corrupt_writes(std::string suffix);
  void set_unavailable(bool unavailable);
  // Stores raw bytes that are not UTF-8.
  void put_raw(std::string_view service, std::string_view account, std::string bytes);

  bool contains(std::string_view service, std::string_view account) const;
  std::size_t write_count() const;

 private:
  using Key = std::pair<std::string, std::string>;

  mutable std::mutex mutex_;
  std::map<Key, std::string> items_;
  std::optional<KeychainError> next_write_failure_;
  std::optional<KeychainError> next_read_failure_;
  std::optional<std::string> corrupt_suffix_;
  bool unavailable_ = false;
  std::size_t writes_ = 0;
};

}  // namespace tarnwick::platform
