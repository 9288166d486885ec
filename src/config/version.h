#pragma once

#include <string_view>

namespace tarnwick::config {

// The running program's version, a semantic version with an optional pre-release and build part
// ("0.5.6", "0.6.0-beta.1", "0.5.6-dev100028"), as the release was built (the build's
// TARNWICK_VERSION, checked when the build is configured). Everything that names the running
// version reads it here. Defined in one generated source, so a new version relinks the program
// without recompiling it.
std::string_view version();

}  // namespace tarnwick::config
