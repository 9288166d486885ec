#pragma once

#include <cstdint>
#include <expected>
#include <filesystem>
#include <functional>
#include <span>
#include <stop_token>
#include <string>

namespace tarnwick::platform {

// What an update package may unpack to. A bundle is a few dozen files of tens of megabytes; these
// leave it room to grow many times over while keeping a small signed package from filling the disk
// (a gigabyte of zeros compresses to one megabyte).
struct UnpackLimits {
  std::uint64_t max_bytes = std::uint64_t{1} << 30;  // the files' sizes, added up: 1 GiB
  std::uint64_t max_entries = 10'000;                // files, folders and links
};

// What a package unpacks to, read from its entries' headers.
struct PackageSize {
  std::uint64_t bytes = 0;
  std::uint64_t entries = 0;
};

// Called as the package is read, with the number of package bytes consumed since the last call;
// the calls add up to the package's size once it is all unpacked.
using UnpackProgressFn = std::function<void(std::uint64_t consumed)>;

struct UnpackOptions {
  UnpackLimits limits = {};
  UnpackProgressFn on_progress = nullptr;
  std::stop_token stop = {};  // a stop request abandons the unpacking
};

// Packages are what `scripts/package` makes: a tar archive (GNU, ustar or pax headers, as tar
// writers differ) compressed once with gzip. An uncompressed or otherwise compressed archive is
// refused.

// Reads the headers of the whole package without writing anything: its size and entry count,
// refused once past `limits`.
[[nodiscard]] std::expected<PackageSize, std::string> measure_tar_gz(
    std::span<const std::uint8_t> archive, const UnpackLimits& limits, std::stop_token stop = {});

// Unpacks the package into the existing folder `target` (libarchive). Entries must stay inside the
// archive's top-level folder: absolute paths, ".." parts, hard links to anything but a file already
// unpacked inside, entries named twice, devices and pipes are refused before anything of the entry
// is written; writes through a link are refused; the limits are checked as the bytes are written.
// Once all is unpacked, every symbolic link must resolve inside the top-level folder through the
// finished tree. Files are written 0755 (when the archive marks them executable) or 0644, folders
// 0755. On failure `target` may hold part of the archive; the caller discards it.
[[nodiscard]] std::expected<void, std::string> unpack_tar_gz(std::span<const std::uint8_t> archive,
                                                             const std::filesystem::path& target,
                                                             const UnpackOptions& options = {});

}  // namespace tarnwick::platform
