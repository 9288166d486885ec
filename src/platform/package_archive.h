#pragma once

#include <cstdint>
#include <expected>
#include <filesystem>
#include <span>
#include <string>

namespace tarnwick::platform {

// Unpacks a gzip-compressed tar archive held in memory into the existing folder `target`
// (libarchive). Entries must stay inside the archive's top-level folder: absolute paths, ".."
// parts, links whose target (resolved through the links already unpacked) leads outside and entries
// named twice are refused before anything of the entry is written, and so are devices and pipes.
// Files are written 0755 (when the archive marks them executable) or 0644, folders 0755. On failure
// `target` may hold part of the archive; the caller discards it.
[[nodiscard]] std::expected<void, std::string> unpack_tar_gz(std::span<const std::uint8_t> archive,
                                                             const std::filesystem::path& target);

}  // namespace tarnwick::platform
