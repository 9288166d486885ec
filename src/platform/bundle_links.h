#pragma once

#include <expected>
#include <filesystem>
#include <string>
#include <string_view>

namespace tarnwick::platform {

// Whether `destination`, a link's target read from the folder `from` (relative to `root`), stays
// inside the bundle (the one top-level folder of `root`) as the system would resolve it: the links
// that `root` holds now are followed, so `a -> .` cannot make `a/a/../..` climb less than it seems
// to. A name that does not exist counts as a folder. Absolute targets, and chains of more than 40
// links (where the system gives up), never stay inside.
bool resolves_inside(const std::filesystem::path& root, const std::filesystem::path& from,
                     std::string_view destination);

// Fails, naming the first offender by its path under `root`, unless every symbolic link under
// `root` resolves inside the bundle. Meant for the finished tree: whatever order the links were
// made in, each is resolved through all the others.
[[nodiscard]] std::expected<void, std::string> check_links_inside(
    const std::filesystem::path& root);

}  // namespace tarnwick::platform
