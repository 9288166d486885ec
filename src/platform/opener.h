#pragma once

#include <expected>
#include <string>
#include <string_view>

namespace tarnwick::platform {

// The `open` command: hands a URL or a file to the system's default handler without waiting for
// it. Thread-safe.
class Opener {
 public:
  virtual ~Opener() = default;
  // Fails only when the handler could not be started.
  [[nodiscard]] virtual std::expected<void, std::string> open(std::string_view target) = 0;
};

}  // namespace tarnwick::platform
