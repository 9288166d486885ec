#pragma once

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
// is logged, nothing is deleted and the refusal is the error.
[[nodiscard]] std::expected<void, RecordingError> delete_audio_file(
    const std::filesystem::path& data_root, const std::filesystem::path& audio_path);

inline constexpr std::string_view LOG_TARGET = "tarnwick_lib::storage::recordings";

}  // namespace tarnwick::storage::recordings
