/*
 * Parses semantic versions and prints them back. parse_semver peels the text from the right: build
 * metadata after the first '+', then pre-release after the first '-' of what remains, then exactly
 * three dot-separated numbers. The helpers above check each part. Every failure gives the same
 * "invalid version" message, which carries the whole input. to_string writes the fields back in
 * that same order, so a valid text such as "1.2.3-rc.1+b5" prints back unchanged.
 */
#include "shell/semver.h"

#include <algorithm>
#include <charconv>
#include <optional>

namespace tarnwick::shell {

namespace {

bool is_digit(char c) { return c >= '0' && c <= '9'; }

bool is_identifier_char(char c) {
  return is_digit(c) || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '-';
}

bool is_numeric(std::string_view text) { return std::all_of(text.begin(), text.end(), is_digit); }

// Refuses a leading zero such as "07", though "0" alone passes; from_chars also fails past 2^64-1,
// so an overlong number is invalid rather than wrapped.
std::optional<std::uint64_t> parse_number(std::string_view text) {
  if (text.empty() || !is_numeric(text) || (text.size() > 1 && text.front() == '0')) {
    return std::nullopt;
  }
  std::uint64_t value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return value;
}

// Dot-separated, non-empty identifiers; `numeric_without_zero` refuses "01" (pre-release only).
bool valid_identifiers(std::string_view text, bool numeric_without_zero) {
  while (true) {
    const auto dot = text.find('.');
    const auto part = text.substr(0, dot);
    // An empty part refuses a trailing dot, a doubled dot and an empty list, so "1.0.0-",
    // "1.0.0-a..b" and "1.0.0+" all fail.
    if (part.empty() || !std::all_of(part.begin(), part.end(), is_identifier_char)) return false;
    if (numeric_without_zero && is_numeric(part) && part.size() > 1 && part.front() == '0') {
      return false;
    }
    if (dot == std::string_view::npos) return true;
    text.remove_prefix(dot + 1);
  }
}

}  // namespace

std::string SemVer::to_string() const {
  std::string text =
      std::to_string(major) + "." + std::to_string(minor) + "." + std::to_string(patch);
  if (!pre.empty()) text += "-" + pre;
  if (!build.empty()) text += "+" + build;
  return text;
}

std::expected<SemVer, std::string> parse_semver(std::string_view text) {
  const auto invalid = [text] { return std::unexpected("invalid version: " + std::string(text)); };
  SemVer version;
  std::string_view rest = text;
  // The '+' is sought first and over the whole text, so a dash inside build metadata, as in
  // "1.0.0+build-7", is never taken for a pre-release.
  if (const auto plus = rest.find('+'); plus != std::string_view::npos) {
    version.build = rest.substr(plus + 1);
    if (!valid_identifiers(version.build, false)) return invalid();
    rest = rest.substr(0, plus);
  }
  // The core numbers hold no '-', so the first dash left starts the pre-release, which may itself
  // contain dashes, as in "1.0.0-x-y".
  if (const auto dash = rest.find('-'); dash != std::string_view::npos) {
    version.pre = rest.substr(dash + 1);
    if (!valid_identifiers(version.pre, true)) return invalid();
    rest = rest.substr(0, dash);
  }
  std::uint64_t* const fields[] = {&version.major, &version.minor, &version.patch};
  for (std::size_t i = 0; i < 3; ++i) {
    const auto dot = rest.find('.');
    if ((i < 2) == (dot == std::string_view::npos)) return invalid();
    const auto number = parse_number(rest.substr(0, dot));
    if (!number) return invalid();
    *fields[i] = *number;
    rest = i < 2 ? rest.substr(dot + 1) : std::string_view();
  }
  return version;
}

}  // namespace tarnwick::shell
