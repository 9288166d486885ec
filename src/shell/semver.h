#pragma once

#include <cstdint>
#include <expected>
#include <string>
#include <string_view>

namespace tarnwick::shell {

// A semantic version (semver.org 2.0.0): what the shell reports as the program's version.
struct SemVer {
  std::uint64_t major = 0;
  std::uint64_t minor = 0;
  std::uint64_t patch = 0;
  std::string pre;    // pre-release identifiers after "-", empty when absent
  std::string build;  // build metadata after "+", empty when absent

  // The text form, "major.minor.patch[-pre][+build]".
  std::string to_string() const;
  friend bool operator==(const SemVer&, const SemVer&) = default;
};

// Strict: three numbers without leading zeros, then optional dot-separated pre-release and build
// identifiers of [0-9A-Za-z-]; numeric pre-release identifiers carry no leading zero.
[[nodiscard]] std::expected<SemVer, std::string> parse_semver(std::string_view text);

}  // namespace tarnwick::shell
