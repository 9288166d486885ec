/*
 * Keeps secrets in a map keyed by (service, account) under one mutex, with faults tests can
 * inject. Read and write check, in order: availability, then a one-shot injected failure, then the
 * map. Read also rejects stored bytes that are not UTF-8, such as those left by put_raw.
 */
#include "platform/keychain_in_memory.h"

#include "platform/utf8.h"

namespace tarnwick::platform {

namespace {
KeychainError unreachable() { return KeychainError::unavailable("The keychain is not available"); }
}  // namespace

std::expected<std::string, KeychainError> InMemoryKeychain::read(std::string_view service,
                                                                 std::string_view account) {
  std::lock_guard lock(mutex_);
  if (unavailable_) return std::unexpected(unreachable());
  // std::exchange clears the injected failure as it is returned, so it fails exactly one read;
  // while the keychain is unavailable it is left in place.
  if (next_read_failure_) return std::unexpected(*std::exchange(next_read_failure_, std::nullopt));
  const auto it = items_.find({std::string(service), std::string(account)});
  if (it == items_.end()) return std::unexpected(KeychainError::not_found());
  // UTF-8 is checked on read, not on write, so raw or suffixed bytes are stored and fail only when
  // read back.
  if (!is_valid_utf8(it->second)) return std::unexpected(KeychainError{KeychainError::Kind::NotUtf8, {}});
  return it->second;
}

std::expected<void, KeychainError> InMemoryKeychain::write(std::string_view service,
                                                           std::string_view account,
                                                           std::string_view secret) {
  std::lock_guard lock(mutex_);
  if (unavailable_) return std::unexpected(unreachable());
  if (next_write_failure_) return std::unexpected(*std::exchange(next_write_failure_, std::nullopt));
  std::string stored(secret);
  // For example, writing "abc" with suffix "!" stores "abc!", and a read returns that.
  if (corrupt_suffix_) stored += *corrupt_suffix_;
  // operator[] replaces an existing item, so writing the same pair twice keeps the last secret.
  items_[{std::string(service), std::string(account)}] = std::move(stored);
  // Counts only stores that happened; unavailable and injected failures return before this.
  ++writes_;
  return {};
}

std::expected<void, KeychainError> InMemoryKeychain::remove(std::string_view service,
                                                            std::string_view account) {
  std::lock_guard lock(mutex_);
  if (unavailable_) return std::unexpected(unreachable());
  // erase returns 0 or 1 for a map; 0 means the item was absent. Remove has no injected one-shot
  // failure.
  if (items_.erase({std::string(service), std::string(account)}) == 0) {
    return std::unexpected(KeychainError::not_found());
  }
  return {};
}

void InMemoryKeychain::fail_next_write(KeychainError error) {
  std::lock_guard lock(mutex_);
  next_write_failure_ = std::move(error);
}

void InMemoryKeychain::fail_next_read(KeychainError error) {
  std::lock_guard lock(mutex_);
  next_read_failure_ = std::move(error);
}

void InMemoryKeychain::corrupt_writes(std::string suffix) {
  std::lock_guard lock(mutex_);
  corrupt_suffix_ = std::move(suffix);
}

void InMemoryKeychain::set_unavailable(bool unavailable) {
  std::lock_guard lock(mutex_);
  unavailable_ = unavailable;
}

void InMemoryKeychain::put_raw(std::string_view service, std::string_view account, std::string bytes) {
  std::lock_guard lock(mutex_);
  // Bypasses availability, injected failures, the corrupting suffix and the write count.
  items_[{std::string(service), std::string(account)}] = std::move(bytes);
}

bool InMemoryKeychain::contains(std::string_view service, std::string_view account) const {
  std::lock_guard lock(mutex_);
  return items_.contains({std::string(service), std::string(account)});
}

std::size_t InMemoryKeychain::write_count() const {
  std::lock_guard lock(mutex_);
  return writes_;
}

}  // namespace tarnwick::platform
