#include "storage/recordings.h"

#include <fmt/format.h>
#include <fmt/ranges.h>

#include <algorithm>
#include <system_error>

#include "audio/recorder/session_files.h"
#include "audio/recorder/session_names.h"
#include "base/file_write.h"
#include "base/log.h"
#include "base/try.h"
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

fs::path recording_sessions_dir(const fs::path& data_root) {
  return data_root / "History" / "RecordingSessions";
}

// The folder a stored session id names: one entry of the recording sessions, under a usable data
// root. An id read from a damaged history could be "..", or empty, or a path.
std::expected<fs::path, RecordingError> named_session_folder(const fs::path& data_root,
                                                             std::string_view session_id) {
  const fs::path name(session_id);
  if (session_id.empty() || name.has_parent_path() || name == "." || name == ".." ||
      session_id.find('\0') != std::string_view::npos) {
    log::warn(LOG_TARGET, "refusing to touch recording session {:?}: it names no one folder",
              session_id);
    return std::unexpected(RecordingError{"not a recording session's name"});
  }
  if (auto usable = data_root::require_usable(data_root); !usable) {
    return std::unexpected(RecordingError{std::move(usable).error()});
  }
  return recording_sessions_dir(data_root) / name;
}

}  // namespace

std::string session_audio_path(std::string_view session_id) {
  return "History/RecordingSessions/" + std::string(session_id);
}

fs::path recording_session_dir(const fs::path& data_root, std::string_view session_id) {
  return recording_sessions_dir(data_root) / fs::path(session_id);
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

std::expected<void, RecordingError> mark_text_stored(const fs::path& folder) {
  std::error_code error;
  if (!fs::is_directory(fs::symlink_status(folder, error))) return {};
  const auto mark = folder / TEXT_STORED_MARK;
  auto written = file_write::create_new_file(mark, "");
  if (written) return {};
  if (written.error() != std::errc::file_exists) {
    return std::unexpected(RecordingError{written.error().message()});
  }
  if (!audio::recorder::is_mark(mark)) {
    return std::unexpected(RecordingError{fmt::format("{:?} is in the way", mark.string())});
  }
  return {};
}

bool text_stored(const fs::path& folder) {
  const auto mark = folder / TEXT_STORED_MARK;
  if (audio::recorder::is_mark(mark)) return true;
  std::error_code error;
  if (fs::exists(fs::symlink_status(mark, error))) {
    log::warn(LOG_TARGET, "leaving {:?} alone: it is no mark (an empty plain file)", mark.string());
  }
  return false;
}

std::expected<bool, RecordingError> claim_take_up(const fs::path& folder) {
  // Never a folder taken from wherever the process runs.
  if (!folder.is_absolute()) return std::unexpected(RecordingError{"app data dir unavailable"});
  std::error_code error;
  if (!fs::is_directory(fs::symlink_status(folder, error))) return true;  // nothing to send
  for (int n = 1; n <= audio::recorder::MAX_TAKE_UPS; ++n) {
    // Created only where nothing is: two takers never claim the same one.
    auto written = file_write::create_new_file(folder / audio::recorder::take_up_mark(n), "");
    if (written) return true;
    if (written.error() != std::errc::file_exists) {
      return std::unexpected(RecordingError{written.error().message()});
    }
  }
  return false;
}

std::expected<void, RecordingError> mark_discarded(const fs::path& data_root,
                                                   std::string_view session_id) {
  return mark_text_stored(TRY(named_session_folder(data_root, session_id)));
}

std::expected<void, RecordingError> discard_recording_session(const fs::path& data_root,
                                                              std::string_view session_id) {
  const auto folder = TRY(named_session_folder(data_root, session_id));
  // Marked first: a removal that fails half-way must not leave audio that looks unfinished.
  if (auto marked = mark_text_stored(folder); !marked) {
    log::warn(LOG_TARGET, "failed to mark discarded recording session {:?}: {}", session_id,
              marked.error().display());
  }
  auto removed = delete_audio_file(data_root, session_audio_path(session_id));
  if (!removed) (void)mark_text_stored(folder);  // what is left stays marked
  return removed;
}

std::vector<std::string> recording_session_ids(const fs::path& data_root) {
  std::vector<std::string> ids;
  if (!data_root::require_usable(data_root)) return ids;
  std::error_code error;
  for (fs::directory_iterator entry(recording_sessions_dir(data_root), error), end;
       !error && entry != end; entry.increment(error)) {
    std::error_code status_error;
    auto name = entry->path().filename().string();
    if (entry->symlink_status(status_error).type() != fs::file_type::directory ||
        !audio::recorder::is_session_id(name)) {
      // Escaped: a name may hold a line break, or a character that turns the text around.
      log::warn(LOG_TARGET, "leaving {:?} in the recordings alone: no recording session's folder",
                name);
      continue;
    }
    ids.push_back(std::move(name));
  }
  std::ranges::sort(ids);
  return ids;
}

std::string missing_audio_error(std::string_view message, std::span<const std::string> files) {
  const auto gone_suffix = fmt::format(": {}", audio::recorder::MISSING_SEGMENT);
  std::vector<std::string_view> kept;
  std::vector<std::string_view> gone;
  for (const auto& file : files) (file.ends_with(gone_suffix) ? gone : kept).push_back(file);
  std::vector<std::string> sentences;
  if (!kept.empty()) sentences.push_back(fmt::format("{} {}", message, fmt::join(kept, "; ")));
  if (!gone.empty()) {
    sentences.push_back(fmt::format("{} {}", MISSING_AUDIO_MESSAGE, fmt::join(gone, "; ")));
  }
  return fmt::format("{}", fmt::join(sentences, ". "));
}

}  // namespace tarnwick::storage::recordings
