#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace tarnwick::storage::db {
class Database;
}

namespace tarnwick::services::streaming_transcript {

// The error of a recording that was taken up as often as one may be: it is kept, in a "stopped"
// row, and sent again only when the user retries it.
std::string taken_up_too_often_error();

// Gives the recording session a "stopped" row that holds its folder's recording with
// `taken_up_too_often_error`, for the user to find and retry: nothing sends it on its own. Failures
// are logged. Blocks on the disk and the database.
void keep_recording_unsent(storage::db::Database& db, const std::string& session_id,
                           const std::filesystem::path& folder);

// Whether a dictation is writing or still finishing with the recording session of that id.
using RecordingInUse = std::function<bool(std::string_view session_id)>;

// Gives a row to each recording-session folder under `data_root` that holds audio, that no row of
// the history names and whose dictation is not done with (no text-stored mark): what is left of a
// dictation whose row went with a history set aside, or that a quit or a crash cut off before its
// row was made again. Only folders named as a dictation names them are looked at
// (audio::recorder::is_session_id); a folder `in_use` answers for is left to its dictation, which
// makes its own row. Each new row is "needs_attention" with the interrupted dictation's error, for
// the caller to resume, and its take-up is recorded in the folder
// (storage::recordings::claim_take_up); a recording taken up as often as one may be is given a
// "stopped" row holding it instead (`taken_up_too_often_error`), which nothing sends on its own.
// Folders of finished dictations are left as they are and never sent again; a named folder whose
// row holds its final text gets the mark it may lack, should this history be set aside later.
// Failures are logged. Gives the ids of the rows to resume. Blocks on the disk and the database;
// runs are taken one at a time.
std::vector<int64_t> adopt_unnamed_recordings(storage::db::Database& db,
                                              const std::filesystem::path& data_root,
                                              const RecordingInUse& in_use);

}  // namespace tarnwick::services::streaming_transcript
