#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace tarnwick::testing {

// One entry of a test archive, written as given: the path is not cleaned.
struct TarEntry {
  enum class Kind { File, Folder, Symlink, Hardlink };
  Kind kind = Kind::File;
  std::string path;
  std::string content;   // File: the bytes; Symlink and Hardlink: the link's target
  unsigned mode = 0755;  // the permission bits the archive records
  // File: the content is written this many times over (large, compressible files).
  std::uint64_t repeat = 1;
};

enum class TarCompression { Gzip, None };

// A tar archive of `entries`, in order (libarchive), compressed with gzip unless told otherwise.
std::string make_tar_gz(const std::vector<TarEntry>& entries,
                        TarCompression compression = TarCompression::Gzip);

}  // namespace tarnwick::testing
