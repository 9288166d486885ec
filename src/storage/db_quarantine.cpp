/*
 * Moves a damaged history file aside under a free, timestamped name, and can move it back.
 * `free_name` picks the name, and `set_aside` renames the file and then any rollback journal
 * beside it, so the two stay paired. `put_back` clears what was created at the old name and
 * reverses both moves.
 */
#include "storage/db_quarantine.h"

#include <fmt/chrono.h>
#include <fmt/format.h>

#include <system_error>

namespace tarnwick::storage::db_quarantine {

namespace {

namespace fs = std::filesystem;

// Appended to the whole file name rather than put in place of the extension, the way the engine
// names a rollback journal beside its database.
constexpr std::string_view JOURNAL_SUFFIX = "-journal";

std::string local_stamp(std::chrono::system_clock::time_point now) {
  return fmt::format("{:%Y%m%d-%H%M%S}", fmt::localtime(std::chrono::system_clock::to_time_t(now)));
}

// Uses symlink_status rather than status, so a link whose target is gone still counts as a taken
// name.
bool entry_exists(const fs::path& path) {
  std::error_code error;
  return fs::exists(fs::symlink_status(path, error));
}

fs::path with_suffix(const fs::path& path, std::string_view suffix) {
  return fs::path(path.string() + std::string(suffix));
}

}  // namespace

fs::path free_name(const fs::path& path, std::chrono::system_clock::time_point now) {
  const std::string extension = std::string(EXTENSION) + local_stamp(now);
  auto candidate = fs::path(path).replace_extension(extension);
  // The stamp only goes down to the second, so two set-asides within one second would collide; the
  // counter starts at 1 and grows until no entry has the name.
  for (int n = 1; entry_exists(candidate); ++n) {
    candidate = fs::path(path).replace_extension(fmt::format("{}-{}", extension, n));
  }
  return candidate;
}

std::expected<fs::path, std::string> set_aside(const fs::path& path,
                                               std::chrono::system_clock::time_point now) {
  const auto kept_at = free_name(path, now);
  std::error_code error;
  fs::rename(path, kept_at, error);
  if (error) return std::unexpected(error.message());
  const auto journal = with_suffix(path, JOURNAL_SUFFIX);
  if (entry_exists(journal)) {
    // The engine would replay it into whatever file next takes the old name.
    fs::rename(journal, with_suffix(kept_at, JOURNAL_SUFFIX), error);
    // The file is moved back so that it and its journal stay together under the old name.
    if (error) {
      std::error_code ignored;
      fs::rename(kept_at, path, ignored);
      return std::unexpected(error.message());
    }
  }
  return kept_at;
}

void put_back(const fs::path& path, const fs::path& kept_at) {
  std::error_code ignored;
  fs::remove(path, ignored);
  fs::remove(with_suffix(path, JOURNAL_SUFFIX), ignored);
  fs::rename(kept_at, path, ignored);
  if (entry_exists(with_suffix(kept_at, JOURNAL_SUFFIX))) {
    fs::rename(with_suffix(kept_at, JOURNAL_SUFFIX), with_suffix(path, JOURNAL_SUFFIX), ignored);
  }
}

}  // namespace tarnwick::storage::db_quarantine
