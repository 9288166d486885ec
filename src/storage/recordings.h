#pragma once

#include <cstdint>
#include <expected>
#include <filesystem>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace tarnwick::storage::recordings {

// A file-system failure while handling a recording.
struct RecordingError {
  std::string message;  // the system's text

  std::string display() const { return "io error: " + message; }
};

// Where a kept recording session is filed, relative to the data root:
// "History/RecordingSessions/<session id>".
std::string session_audio_path(std::string_view session_id);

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

// A recording session's folder says itself whether its dictation's final text was stored: the
// mark file below is written into it then. A history set aside takes its rows along, and the
// folders whose rows are gone must tell a finished dictation (never to be sent again) from one
// that still needs its text.
inline constexpr std::string_view TEXT_STORED_MARK = ".text-stored";
// Writes the mark into an existing folder; a folder that is not there is left so.
[[nodiscard]] std::expected<void, RecordingError> mark_text_stored(
    const std::filesystem::path& folder);
bool text_stored(const std::filesystem::path& folder);

// The ids of the recording-session folders under the data root (real folders with UTF-8 names,
// no links), sorted; empty when there are none or they cannot be listed. Blocks on the disk.
std::vector<std::string> recording_session_ids(const std::filesystem::path& data_root);

// The error a transcript keeps while some of its audio is not in its text: one of the two texts
// below, then each file with the reason, as "<file name>: <reason>" joined by "; ". The Transcripts
// page shows it; a retry of the transcript takes the files up again, except those no recovery
// takes, which a complete transcript names under UNRECOVERED_AUDIO_MESSAGE.
inline constexpr std::string_view UNRECOVERED_AUDIO_MESSAGE =
    "Some audio of this recording could not be recovered and was kept in its folder:";
inline constexpr std::string_view UNTRANSCRIBED_AUDIO_MESSAGE =
    "Some audio of this recording could not be transcribed and was kept in its folder:";
std::string missing_audio_error(std::string_view message, std::span<const std::string> files);

inline constexpr std::string_view LOG_TARGET = "tarnwick_lib::storage::recordings";

}  // namespace tarnwick::storage::recordings
