#pragma once

#include <expected>
#include <memory>
#include <optional>
#include <string>

namespace tarnwick::shell {

// One display: its size in physical pixels and how many of them make one logical point.
struct Display {
  double width = 0;
  double height = 0;
  double scale = 1;
};

// The desktop's displays, as a windowed backend knows them. The backend registers its answer in
// the app's state registry (as `std::shared_ptr<Displays>`); the headless backend registers none,
// and then no display is known. Thread-safe.
class Displays {
 public:
  virtual ~Displays() = default;
  // The primary display; none when the desktop has none.
  virtual std::expected<std::optional<Display>, std::string> primary() const = 0;
};

}  // namespace tarnwick::shell
