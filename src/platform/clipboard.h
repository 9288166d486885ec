#pragma once

#include <cstddef>
#include <expected>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace tarnwick::platform {

// The system clipboard: plain text or a picture, one at a time, so a write of either replaces
// what the other put there. Failures carry the clipboard's own error text. Calls may come from any
// thread; implementations are thread-safe.
class Clipboard {
 public:
  virtual ~Clipboard() = default;
  // Nothing when the clipboard holds no text.
  [[nodiscard]] virtual std::expected<std::optional<std::string>, std::string> read_text() = 0;
  [[nodiscard]] virtual std::expected<void, std::string> write_text(std::string_view text) = 0;
  // `png` is a PNG file's bytes; one the clipboard cannot read fails.
  [[nodiscard]] virtual std::expected<void, std::string> write_image(
      std::span<const std::byte> png) = 0;
};

}  // namespace tarnwick::platform
