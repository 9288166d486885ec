#include "platform/clipboard_in_memory.h"

namespace tarnwick::platform {

std::expected<std::optional<std::string>, std::string> InMemoryClipboard::read_text() {
  std::lock_guard lock(mutex_);
  return text_;
}

std::expected<void, std::string> InMemoryClipboard::write_text(std::string_view text) {
  std::lock_guard lock(mutex_);
  if (!write_failures_.empty()) {
    auto error = std::move(write_failures_.front());
    write_failures_.pop_front();
    return std::unexpected(std::move(error));
  }
  text_ = std::string(text);
  ++writes_;
  return {};
}

void InMemoryClipboard::fail_next_write(std::string error) {
  std::lock_guard lock(mutex_);
  write_failures_.push_back(std::move(error));
}

std::size_t InMemoryClipboard::write_count() const {
  std::lock_guard lock(mutex_);
  return writes_;
}

}  // namespace tarnwick::platform
