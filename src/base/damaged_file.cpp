/*
 * Keeps one copy of a damaged file's bytes beside it. keep_copy reads the file and passes its
 * bytes to keep_copy_of, which scans the folder for a copy with the same bytes and, only when
 * there is none, writes a new copy under a stamped name that no file has taken.
 */
#include "base/damaged_file.h"

#include <fmt/chrono.h>
#include <fmt/format.h>

#include <chrono>
#include <optional>
#include <string>
#include <system_error>

#include "base/file_write.h"
#include "base/log.h"

namespace tarnwick::damaged_file {

namespace {

namespace fs = std::filesystem;

// For example, "settings.json" gives "settings.json.unreadable", which begins every stamped name
// below.
std::string copy_prefix(const fs::path& path) { return path.filename().string() + ".unreadable"; }

// A copy (of this or an older version's naming) that already holds exactly `bytes`.
std::optional<fs::path> earlier_copy(const fs::path& path, std::string_view bytes) {
  const auto prefix = copy_prefix(path);
  std::error_code error;
  // A folder that cannot be listed, or a listing error partway through, ends the scan early, and a
  // new copy is then written.
  for (fs::directory_iterator it(path.parent_path(), error), end; !error && it != end;
       it.increment(error)) {
    const auto& entry = it->path();
    std::error_code ignored;
    // Name, type and size are checked first, so only files of the same length are read in full.
    if (!entry.filename().string().starts_with(prefix) || !it->is_regular_file(ignored) ||
        it->file_size(ignored) != bytes.size()) {
      continue;
    }
    if (file_write::read_file(entry) == bytes) return entry;
  }
  return std::nullopt;
}

// Writes the copy under the first free name; the file is created exclusively, so a copy made
// meanwhile under the same name is never replaced.
std::expected<fs::path, std::string> copy_to_free_name(const fs::path& path,
                                                       std::string_view bytes) {
  const std::time_t now = std::chrono::system_clock::to_time_t(std::chrono::system_clock::now());
  const auto stem = fmt::format("{}-{:%Y%m%d-%H%M%S}", copy_prefix(path), fmt::localtime(now));
  // Exits only on a created file or on an error other than an existing name. For example, when the
  // stamped name is taken, the same name with "-1" is tried next.
  for (int n = 0;; ++n) {
    auto candidate = path.parent_path() / (n == 0 ? stem : fmt::format("{}-{}", stem, n));
    auto created = file_write::create_new_file(candidate, bytes);
    if (created) return candidate;
    if (created.error() != std::errc::file_exists)
      return std::unexpected(created.error().message());
  }
}

}  // namespace

void keep_copy(const fs::path& path, std::string_view log_target, std::string_view warning) {
  const auto bytes = file_write::read_file(path);
  if (!bytes) {
    log::warn(log_target, "{} (no copy kept: {})", warning, bytes.error());
    return;
  }
  keep_copy_of(path, *bytes, log_target, warning);
}

void keep_copy_of(const fs::path& path, std::string_view bytes, std::string_view log_target,
                  std::string_view warning) {
  if (earlier_copy(path, bytes)) return;
  auto copy = copy_to_free_name(path, bytes);
  if (copy) {
    log::warn(log_target, "{} (copy kept as {})", warning, copy->string());
  } else {
    log::warn(log_target, "{} (no copy kept: {})", warning, copy.error());
  }
}

}  // namespace tarnwick::damaged_file
