#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "support/tar_gz.h"

namespace tarnwick::testing {

// Makes `folder` an unpacked application bundle: its marker names this program's identifier.
void mark_bundle(const std::filesystem::path& folder);

// The entries of a bundle folder `TarnWick/` as an update package holds it: the marker, the
// version as a file, and a program at `bin/tarnwick` that prints `version` and ends.
std::vector<TarEntry> bundle_entries(std::string_view version);

}  // namespace tarnwick::testing
