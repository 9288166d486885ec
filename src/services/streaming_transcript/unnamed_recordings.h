#pragma once

#include <cstdint>
#include <filesystem>
#include <vector>

namespace tarnwick::storage::db {
class Database;
}

namespace tarnwick::services::streaming_transcript {

// Gives a row to each recording-session folder under `data_root` that holds audio, that no row of
// the history names and whose dictation never had its text stored (no text-stored mark): what is
// left of a dictation whose row went with a history set aside, or that a quit or a crash cut off
// before its row was made again. Each new row is "needs_attention" with the interrupted
// dictation's error, for the caller to resume. Folders of finished dictations are left as they
// are and never sent again; a named folder whose row holds its final text gets the mark it may
// lack, should this history be set aside later. Failures are logged. Gives the new rows' ids.
// Blocks on the disk and the database; runs are taken one at a time.
std::vector<int64_t> adopt_unnamed_recordings(storage::db::Database& db,
                                              const std::filesystem::path& data_root);

}  // namespace tarnwick::services::streaming_transcript
