#pragma once

#include <expected>
#include <string>
#include <string_view>

namespace tarnwick::platform {

// The `open` command: hands a URL or a file to the system's default handler. Thread-safe; may
// block for a few seconds while the handler answers, so callers stay off the main loop.
class Opener {
 public:
  virtual ~Opener() = default;
  // Fails when the handler could not be started or answered that it failed.
  [[nodiscard]] virtual std::expected<void, std::string> open(std::string_view target) = 0;
};

}  // namespace tarnwick::platform
