#pragma once

#include <expected>
#include <string>

namespace tarnwick::platform {

// How the application presents itself: Regular has a Dock icon and an application menu,
// Accessory (a menu-bar app) has neither.
enum class ActivationPolicy { Regular, Accessory };

// The application's activation policy, as the system keeps it. Thread-safe; the system expects
// the setter on the main thread.
class Dock {
 public:
  virtual ~Dock() = default;
  [[nodiscard]] virtual std::expected<void, std::string> set_activation_policy(
      ActivationPolicy policy) = 0;
};

}  // namespace tarnwick::platform
