#pragma once

#include <cstdint>
#include <expected>
#include <filesystem>
#include <string>
#include <string_view>

namespace tarnwick::storage::recordings {

// A file-system failure while handling a recording.
struct RecordingError {
  std::string message;  // the system's text

  std::string display() const { return "io error: " + message; }
};

// The folder of one recording session under the data root; neither created nor looked up.
std::filesystem::path recording_session_dir(const std::filesystem::path& data_root,
                                            std::string_view session_id);

// Deletes a kept recording: a session folder with everything in it, or a single file. A relative
// `audio_path` is taken from `data_root`. A path that is not there counts as deleted. An empty
// path, the data root itself, or a path that leads outside the data root is refused: a warning
// is logged, nothing is deleted and the refusal is the error. So is an empty or relative
// `data_root` (the data folder could not be resolved), with the error "app data dir unavailable".
[[nodiscard]] std::expected<void, RecordingError> delete_audio_file(
    const std::filesystem::path& data_root, const std::filesystem::path& audio_path);

// How many files in a recording-session folder hold audio that never became a segment of its
// transcript: a ".wav.partial" left by a crash or a failed finalisation, or one set aside as
// ".wav.failed" (".wav.failed-2", ...). 0 when the folder cannot be listed. Blocks on the disk.
uint32_t count_untranscribed_segment_files(const std::filesystem::path& folder);

inline constexpr std::string_view LOG_TARGET = "tarnwick_lib::storage::recordings";

}  // namespace tarnwick::storage::recordings
