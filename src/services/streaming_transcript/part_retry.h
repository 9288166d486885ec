#pragma once

#include <cstdint>
#include <expected>
#include <memory>
#include <span>
#include <stop_token>
#include <string>
#include <string_view>
#include <vector>

#include "services/streaming_transcript/segment_upload.h"
#include "storage/models.h"
#include "storage/recordings.h"
#include "storage/settings_model.h"
#include "storage/transcript_parts.h"

namespace tarnwick::shell {
class App;
}
namespace tarnwick::auth {
struct AccountState;
}
namespace tarnwick::storage::db {
class Database;
}

namespace tarnwick::services::streaming_transcript {

// The parts a retry uploads again: every part that is not "complete" (failed, unfinished and
// silent ones alike), in the given order.
std::vector<storage::models::TranscriptPart> unfinished_parts(
    std::span<const storage::models::TranscriptPart> parts);

using storage::recordings::UNRECOVERED_AUDIO_MESSAGE;
using storage::recordings::UNTRANSCRIBED_AUDIO_MESSAGE;
// The retry's answer for a dictation that ended before any audio was written: its row is
// removed.
inline constexpr std::string_view NOTHING_RECORDED = "Nothing was recorded.";
// The answer of a transcription stopped before its end (the app quits): the uploads stopped where
// they stood and the row was left as it was, for the next start to resume.
inline constexpr std::string_view TRANSCRIPTION_STOPPED = "Transcription stopped before its end.";

// The files of a session folder that did not become parts, as "<file name>: <reason>".
struct FilesNotTaken {
  // Could not be read or repaired this time: the transcript waits for them.
  std::vector<std::string> unrecoverable;
  // Never taken by any recovery (a link, a file with more than one name, longer than a segment
  // can be, no WAV): kept in the folder and named on the row, never waited for; and the segments
  // gone from the recording ("segment-000002.wav: missing"), named on the row as well.
  std::vector<std::string> kept;
};

// Repairs the session's segment files and stores each one found as the transcript's part of its
// sequence (an existing part keeps its status and text and takes the file's path, duration,
// checksum and the verdict "uncertain"; a leftover whose number is taken is stored under a free
// one). The folder scan, the repair and the hashing run on the blocking pool. Parts stored before
// a failure stay. Gives the files that did not become parts.
[[nodiscard]] std::expected<FilesNotTaken, std::string> recover_session_files(
    shell::App& app, auth::AccountState& state, int64_t transcript_id,
    const std::string& session_id);

// Transcribes the recording of the session's transcript from its folder: the files are recovered
// and stored as parts (`recover_session_files`), every part that is not complete is uploaded
// (two at a time) and the outcome decided, the transcript held when some audio is not in its
// text (`hold_missing_audio`). A transcript without any part or audio file is removed with its
// empty folder (NOTHING_RECORDED). The final clean-up is left to the caller. Once `stop` is
// requested the uploads stop where they stand and the outcome is not decided
// (TRANSCRIPTION_STOPPED). Gives the row, or the text of the step that failed. Blocks: for runtime
// workers.
[[nodiscard]] std::expected<storage::models::TranscriptRecord, std::string> transcribe_recording(
    shell::App& app, storage::db::Database& db, std::shared_ptr<const UploadSession> session,
    std::stop_token stop = {});

// The result of a recording judged silent throughout ("no_speech"): its recording stays with its
// transcript, so that it can be transcribed anyway. Gives the row as it now stands, or
// "Silent recording disappeared" when it is gone.
[[nodiscard]] std::expected<storage::models::TranscriptRecord, std::string> keep_silent_recording(
    shell::App& app, storage::db::Database& db, const UploadSession& session);

// What a live session's folder held beyond the segments the recorder handed over.
struct LeftoverSegments {
  // Stored as parts now; they still have to be transcribed.
  std::vector<PartUpload> parts;
  FilesNotTaken not_taken;
};

// The segments of a finished recording that the recorder could not hand over (one it could not
// finish, kept as ".wav.partial" or set aside as ".wav.failed"), repaired and stored as parts of
// the session's transcript; the parts already stored are left as they are. Call once the
// recorder has stopped. Blocks: for runtime workers.
[[nodiscard]] std::expected<LeftoverSegments, std::string> recover_leftover_segments(
    shell::App& app, storage::db::Database& db, const UploadSession& session);

// Holds a transcript whose outcome `finish_streaming_transcript` decided when some of its audio
// is not in its text and a later retry may take it up: a file that could not be recovered this
// time (`unrecoverable`), or a part that is still not transcribed. Such a transcript is never
// finished without that audio: it stays "needs_attention" with its recording kept and an error
// naming each file and why, the kept ones among them (UNRECOVERED_AUDIO_MESSAGE when a file did
// not become a part, else UNTRANSCRIBED_AUDIO_MESSAGE), until a retry takes the files up again.
// Files that are only kept hold nothing: the final step names them. Any other record comes back
// as it is. Gives the row as it now stands, or the failed step's text.
[[nodiscard]] std::expected<storage::models::TranscriptRecord, std::string> hold_missing_audio(
    shell::App& app, storage::db::Database& db, const UploadSession& session,
    storage::models::TranscriptRecord finished, const FilesNotTaken& not_taken);

// Takes up a stored recording session again: its files are recovered, every part that is not
// complete is uploaded again (two at a time), and the transcript is finished and, when it has a
// text, cleaned up and finalised as at the end of a live dictation. When a file could not be
// recovered this time the transcript is not finished: it stays "needs_attention" with a message
// naming the file (UNRECOVERED_AUDIO_MESSAGE); a file no recovery takes is only named. A transcript
// without any part or audio file (the dictation ended before anything was written) is removed with
// its empty folder, and the answer is NOTHING_RECORDED. Once `stop` is requested the uploads stop
// where they stand and the row is left for a later retry (TRANSCRIPTION_STOPPED). Holds a
// DictationScope throughout. Only the row of `row`'s recording session is taken up: when the
// history gives its id to another session's row by the time the session is read, nothing is done
// (storage::models::NOT_IN_HISTORY). Gives the final row (also "no_speech" or "needs_attention"),
// or the text of the step that failed. Blocks: for runtime workers.
[[nodiscard]] std::expected<storage::models::TranscriptRecord, std::string> retry_failed_parts(
    shell::App& app, auth::AccountState& state, storage::models::StoredAppSettings settings,
    const storage::models::TranscriptIdentity& row, std::stop_token stop = {});

}  // namespace tarnwick::services::streaming_transcript
