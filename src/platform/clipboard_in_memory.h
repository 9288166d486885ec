#pragma once

#include <cstddef>
#include <deque>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "platform/clipboard.h"

namespace tarnwick::platform {

// A clipboard held in memory, for headless runs and tests, with failures to inject. Thread-safe.
class InMemoryClipboard final : public Clipboard {
 public:
  std::expected<std::optional<std::string>, std::string> read_text() override;
  std::expected<void, std::string> write_text(std::string_view text) override;
  std::expected<void, std::string> write_image(std::span<const std::byte> png) override;

  // The picture last written, byte for byte; nothing once text has replaced it.
  std::optional<std::vector<std::byte>> image() const;

  // The next write fails with `error` and leaves the clipboard as it was. Queued: two calls fail
  // the next two writes.
  void fail_next_write(std::string error);
  std::size_t write_count() const;

 private:
  // REQUIRES: mutex_ held. The queued failure, if any, taken.
  std::optional<std::string> take_write_failure();

  mutable std::mutex mutex_;
  // Guarded by mutex_; at most one of the two contents holds anything:
  std::optional<std::string> text_;
  std::optional<std::vector<std::byte>> image_;
  std::deque<std::string> write_failures_;
  std::size_t writes_ = 0;
};

}  // namespace tarnwick::platform
