#pragma once

#include <compare>

#include "shell/semver.h"

namespace tarnwick::shell {

// Semantic-version precedence: major, minor and patch numerically, then the pre-release
// identifiers (a version without them ranks above the same version with them), then the build
// metadata (none ranks below any). Identifiers compare numerically when both are numbers, a number
// ranks below text, text compares by bytes, and a shorter list ranks below a longer one it begins.
std::strong_ordering compare_precedence(const SemVer& a, const SemVer& b);

}  // namespace tarnwick::shell
