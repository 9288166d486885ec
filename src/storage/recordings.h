#pragma once

#include <cstdint>
#include <expected>
#include <filesystem>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "audio/recorder/session_names.h"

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

// A recording session's folder says itself whether its dictation is done with: the text-stored
// mark (audio::recorder::TEXT_STORED_MARK) is written into it when its final text was stored, and
// before it goes when its row is deleted or its dictation cancelled. A history set aside takes its
// rows along, and the folders whose rows are gone must tell a finished or discarded dictation
// (never to be sent again) from one that still needs its text.
using audio::recorder::TEXT_STORED_MARK;
// Writes the mark into an existing folder; a folder that is not there is left so. An entry under
// the mark's name that is no mark (audio::recorder::is_mark) is left alone, and is the error.
[[nodiscard]] std::expected<void, RecordingError> mark_text_stored(
    const std::filesystem::path& folder);
// Whether the folder holds the mark. An entry under its name that is no mark is left alone and
// logged; it does not count.
bool text_stored(const std::filesystem::path& folder);

// Records in the folder that its recording is taken up anew (sent for transcription again from
// its files after its row was lost with a history set aside), by writing the next take-up mark.
// False, with nothing written, when it was taken up audio::recorder::MAX_TAKE_UPS times already
// (any entry under a take-up mark's name counts): it must not be sent again on its own. A folder
// that is not there (or is no plain folder) holds nothing to send: true. A relative path is
// refused. Blocks on the disk.
[[nodiscard]] std::expected<bool, RecordingError> claim_take_up(
    const std::filesystem::path& folder);

// Marks the folder of the recording session `session_id` (`mark_text_stored`) as one that is done
// with, before its row goes: whatever happens next, nothing takes it up again. Refused as
// `discard_recording_session` refuses. Blocks on the disk.
[[nodiscard]] std::expected<void, RecordingError> mark_discarded(
    const std::filesystem::path& data_root, std::string_view session_id);

// Lets go of the recording session `session_id` for good, as when its row is deleted or its
// dictation cancelled: its folder is marked (`mark_text_stored`), so that whatever is left of it
// should the removal fail is never taken up, then removed with everything in it. Nothing there is
// success. An id that names no single folder under "History/RecordingSessions" is refused, as is
// a data root that `delete_audio_file` refuses. Blocks on the disk.
[[nodiscard]] std::expected<void, RecordingError> discard_recording_session(
    const std::filesystem::path& data_root, std::string_view session_id);

// The ids of the recording-session folders under the data root, sorted: real folders (no links)
// named as a dictation names them (audio::recorder::is_session_id). Every other entry there is
// none of the recorder's: it is left alone and logged, once per listing. Empty when there are none
// or they cannot be listed. Blocks on the disk.
std::vector<std::string> recording_session_ids(const std::filesystem::path& data_root);

// The error a transcript keeps while some of its audio is not in its text: one of the two texts
// below, then each file with the reason, as "<file name>: <reason>" joined by "; ". The Transcripts
// page shows it; a retry of the transcript takes the files up again, except those no recovery
// takes and the segments gone from the recording, which a complete transcript names under
// UNRECOVERED_AUDIO_MESSAGE. A segment gone ("<file name>: missing", the recorder's
// MISSING_SEGMENT) is not in the folder: it is named apart, after the files that are, under
// MISSING_AUDIO_MESSAGE.
inline constexpr std::string_view UNRECOVERED_AUDIO_MESSAGE =
    "Some audio of this recording could not be recovered and was kept in its folder:";
inline constexpr std::string_view UNTRANSCRIBED_AUDIO_MESSAGE =
    "Some audio of this recording could not be transcribed and was kept in its folder:";
inline constexpr std::string_view MISSING_AUDIO_MESSAGE =
    "Some audio of this recording is missing:";
std::string missing_audio_error(std::string_view message, std::span<const std::string> files);

inline constexpr std::string_view LOG_TARGET = "tarnwick_lib::storage::recordings";

}  // namespace tarnwick::storage::recordings
