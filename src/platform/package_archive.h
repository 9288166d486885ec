#pragma once

#include <cstdint>
#include <expected>
#include <filesystem>
#include <span>
#include <string>

namespace tarnwick::platform {

// Unpacks a gzip-compressed tar archive held in memory into the existing folder `target`
// (libarchive). Entries must stay inside `target`: absolute paths, ".." parts and links that lead
// outside are refused before anything of the entry is written, and so are devices and pipes. On
// failure `target` may hold part of the archive; the caller discards it.
[[nodiscard]] std::expected<void, std::string> unpack_tar_gz(std::span<const std::uint8_t> archive,
                                                             const std::filesystem::path& target);

}  // namespace tarnwick::platform
