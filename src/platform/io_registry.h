#pragma once

#include <expected>
#include <string>

namespace tarnwick::platform {

// The I/O registry's entry for the platform expert device, as `ioreg -rd1 -c
// IOPlatformExpertDevice` prints it: one property per line, among them the machine's
// "IOPlatformUUID". Implementations are thread-safe.
class IoRegistry {
 public:
  virtual ~IoRegistry() = default;
  // The printed entry, or the system's error text when it cannot be produced.
  [[nodiscard]] virtual std::expected<std::string, std::string> platform_expert_device() = 0;
};

}  // namespace tarnwick::platform
