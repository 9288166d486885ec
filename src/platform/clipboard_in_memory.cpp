/*
 * The in-memory clipboard keeps text and picture under one mutex. Each write first consumes any
 * queued failure, then replaces both contents and counts itself.
 */
#include "platform/clipboard_in_memory.h"

namespace tarnwick::platform {

std::expected<std::optional<std::string>, std::string> InMemoryClipboard::read_text() {
  std::lock_guard lock(mutex_);
  return text_;
}

std::expected<void, std::string> InMemoryClipboard::write_text(std::string_view text) {
  std::lock_guard lock(mutex_);
  // A failure is consumed before anything changes, so a failed write neither alters the contents
  // nor counts.
  if (auto failure = take_write_failure()) return std::unexpected(std::move(*failure));
  text_ = std::string(text);
  // Dropping the picture keeps at most one content held.
  image_.reset();
  ++writes_;
  return {};
}

std::expected<void, std::string> InMemoryClipboard::write_image(std::span<const std::byte> png) {
  std::lock_guard lock(mutex_);
  if (auto failure = take_write_failure()) return std::unexpected(std::move(*failure));
  image_.emplace(png.begin(), png.end());
  text_.reset();
  ++writes_;
  return {};
}

std::optional<std::vector<std::byte>> InMemoryClipboard::image() const {
  std::lock_guard lock(mutex_);
  return image_;
}

void InMemoryClipboard::fail_next_write(std::string error) {
  std::lock_guard lock(mutex_);
  write_failures_.push_back(std::move(error));
}

std::size_t InMemoryClipboard::write_count() const {
  std::lock_guard lock(mutex_);
  return writes_;
}

std::optional<std::string> InMemoryClipboard::take_write_failure() {
  // Failures are taken oldest first, one per write.
  if (write_failures_.empty()) return std::nullopt;
  auto error = std::move(write_failures_.front());
  write_failures_.pop_front();
  return error;
}

}  // namespace tarnwick::platform
