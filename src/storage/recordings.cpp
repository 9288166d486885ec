#include "storage/recordings.h"

#include <fmt/format.h>
#include <fmt/ranges.h>

#include <algorithm>
#include <system_error>

#include "base/log.h"
#include "storage/data_root.h"

namespace tarnwick::storage::recordings {

namespace {

namespace fs = std::filesystem;

// Whether `path` lies strictly inside `root` once both are made absolute and "." and ".." are
// resolved lexically.
bool strictly_inside(const fs::path& root, const fs::path& path) {
  const auto base = fs::absolute(root).lexically_normal();
  const auto target = fs::absolute(path).lexically_normal();
  auto relative = target.lexically_relative(base);
  if (relative.empty() || relative == ".") return false;
  return std::ranges::none_of(relative, [](const fs::path& part) { return part == ".."; });
}

}  // namespace

std::string session_audio_path(std::string_view session_id) {
  return "History/RecordingSessions/" + std::string(session_id);
}

fs::path recording_session_dir(const fs::path& data_root, std::string_view session_id) {
  return data_root / "History" / "RecordingSessions" / fs::path(session_id);
}

std::expected<void, RecordingError> delete_audio_file(const fs::path& data_root,
                                                      const fs::path& audio_path) {
  // Without a data folder of its own, a relative path would be taken from wherever the process
  // happens to run, and the recursive delete would reach into that folder.
  if (auto usable = data_root::require_usable(data_root); !usable) {
    log::warn(LOG_TARGET, "refusing to delete audio without a data folder: {:?}",
              audio_path.string());
    return std::unexpected(RecordingError{std::move(usable).error()});
  }
  // A stored path comes from the database file, which may have been damaged or replaced: it must
  // never be able to point the recursive delete at the data root or beyond it.
  const fs::path resolved = audio_path.is_absolute() ? audio_path : data_root / audio_path;
  if (audio_path.empty() || !strictly_inside(data_root, resolved)) {
    log::warn(LOG_TARGET, "refusing to delete audio path outside the data root: {:?}",
              audio_path.string());
    return std::unexpected(RecordingError{"refusing to delete a path outside the data root"});
  }
  std::error_code error;
  const auto status = fs::status(resolved, error);
  if (error || !fs::exists(status)) return {};
  if (fs::is_directory(status)) {
    fs::remove_all(resolved, error);
  } else {
    fs::remove(resolved, error);
  }
  if (error) return std::unexpected(RecordingError{error.message()});
  return {};
}

std::string missing_audio_error(std::string_view message, std::span<const std::string> files) {
  return fmt::format("{} {}", message, fmt::join(files, "; "));
}

}  // namespace tarnwick::storage::recordings
