#pragma once

#include <algorithm>
#include <string_view>

namespace tarnwick {

// Whether `a` and `b` are the same text when A-Z and a-z are taken as one; other bytes, UTF-8
// included, must match exactly.
inline bool equal_ignoring_ascii_case(std::string_view a, std::string_view b) {
  constexpr auto fold = [](char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; };
  return std::ranges::equal(a, b, {}, fold, fold);
}

}  // namespace tarnwick
