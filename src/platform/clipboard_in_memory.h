#pragma once

#include <cstddef>
#include <deque>
#include <mutex>
#include <optional>
#include <string>

#include "platform/clipboard.h"

namespace tarnwick::platform {

// A clipboard held in memory, for headless runs and tests, with failures to inject. Thread-safe.
class InMemoryClipboard final : public Clipboard {
 public:
  std::expected<std::optional<std::string>, std::string> read_text() override;
  std::expected<void, std::string> write_text(std::string_view text) override;

  // The next write fails with `error` and leaves the clipboard as it was. Queued: two calls fail
  // the next two writes.
  void fail_next_write(std::string error);
  std::size_t write_count() const;

 private:
  mutable std::mutex mutex_;
  std::optional<std::string> text_;
  std::deque<std::string> write_failures_;
  std::size_t writes_ = 0;
};

}  // namespace tarnwick::platform
