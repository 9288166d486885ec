#pragma once

#include <expected>
#include <optional>
#include <string>
#include <string_view>

namespace tarnwick::platform {

// The system clipboard's plain text. Failures carry the clipboard's own error text. Calls may
// come from any thread; implementations are thread-safe.
class Clipboard {
 public:
  virtual ~Clipboard() = default;
  // Nothing when the clipboard holds no text.
  [[nodiscard]] virtual std::expected<std::optional<std::string>, std::string> read_text() = 0;
  [[nodiscard]] virtual std::expected<void, std::string> write_text(std::string_view text) = 0;
};

}  // namespace tarnwick::platform
