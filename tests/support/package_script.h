#pragma once

#include <filesystem>

namespace tarnwick::testing {

// Runs `scripts/package` from the source tree on `program`, writing into `out`; the archive it
// made (TarnWick-<version>-linux-<arch>.tar.gz), or an empty path when the script failed.
std::filesystem::path package_program(const std::filesystem::path& program,
                                      const std::filesystem::path& out);

}  // namespace tarnwick::testing
