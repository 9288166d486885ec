#pragma once

#include <fmt/format.h>

#include <optional>
#include <string>

namespace tarnwick::text {

// An optional value as the dictation log lines write it: "Some(value)" or "None".
template <typename T>
std::string option_display(const std::optional<T>& value) {
  return value ? fmt::format("Some({})", *value) : std::string("None");
}

}  // namespace tarnwick::text
