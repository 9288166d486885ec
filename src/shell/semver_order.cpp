/*
 * Orders two parsed versions by precedence: the three numbers first, then pre-release, then build
 * metadata. Each identifier list is split at dots and compared part by part: numbers by value,
 * other text by bytes, and the shorter list first when the longer one begins with it. Build
 * metadata takes part too, so two versions compare equal only when every field matches and the
 * order is total.
 */
#include "shell/semver_order.h"

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

namespace tarnwick::shell {

namespace {

// Always yields at least one part: "" gives one empty part, and "a." gives "a" and "".
std::vector<std::string_view> split_dots(std::string_view text) {
  std::vector<std::string_view> parts;
  while (true) {
    const auto dot = text.find('.');
    parts.push_back(text.substr(0, dot));
    if (dot == std::string_view::npos) break;
    text.remove_prefix(dot + 1);
  }
  return parts;
}

// Accepts leading zeros, unlike the parser, so "007" reads as 7; a value past 2^64-1 makes
// from_chars fail, and the identifier then compares as text.
std::optional<std::uint64_t> number_of(std::string_view text) {
  if (text.empty() || !std::ranges::all_of(text, [](char c) { return c >= '0' && c <= '9'; })) {
    return std::nullopt;
  }
  std::uint64_t value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return value;
}

std::strong_ordering compare_identifier(std::string_view a, std::string_view b) {
  const auto number_a = number_of(a);
  const auto number_b = number_of(b);
  if (number_a && number_b) {
    if (const auto order = *number_a <=> *number_b; order != 0) return order;
    return a.size() <=> b.size();  // "01" after "1" keeps the order total
  }
  if (number_a) return std::strong_ordering::less;
  if (number_b) return std::strong_ordering::greater;
  // compare's sign becomes an ordering, so "alpha" ranks below "beta", and "B" ranks below "a"
  // because bytes are compared, not letters.
  return a.compare(b) <=> 0;
}

std::strong_ordering compare_identifiers(std::string_view a, std::string_view b) {
  const auto parts_a = split_dots(a);
  const auto parts_b = split_dots(b);
  for (std::size_t i = 0; i < std::min(parts_a.size(), parts_b.size()); ++i) {
    if (const auto order = compare_identifier(parts_a[i], parts_b[i]); order != 0) return order;
  }
  // All shared parts are equal, so the shorter list ranks first: "alpha" ranks below "alpha.1".
  return parts_a.size() <=> parts_b.size();
}

}  // namespace

std::strong_ordering compare_precedence(const SemVer& a, const SemVer& b) {
  if (const auto order = a.major <=> b.major; order != 0) return order;
  if (const auto order = a.minor <=> b.minor; order != 0) return order;
  if (const auto order = a.patch <=> b.patch; order != 0) return order;
  // A pre-release ranks below its release: 1.0.0-rc.1 ranks below 1.0.0, the reverse of the build
  // rule below.
  if (a.pre.empty() != b.pre.empty()) {
    return a.pre.empty() ? std::strong_ordering::greater : std::strong_ordering::less;
  }
  if (!a.pre.empty()) {
    if (const auto order = compare_identifiers(a.pre, b.pre); order != 0) return order;
  }
  if (a.build.empty() != b.build.empty()) {
    // 1.0.0 ranks below 1.0.0+5.
    return a.build.empty() ? std::strong_ordering::less : std::strong_ordering::greater;
  }
  if (a.build.empty()) return std::strong_ordering::equal;
  return compare_identifiers(a.build, b.build);
}

}  // namespace tarnwick::shell
