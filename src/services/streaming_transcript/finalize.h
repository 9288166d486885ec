#pragma once

#include <memory>

#include "services/streaming_transcript.h"
#include "services/streaming_transcript/segment_upload.h"
#include "storage/models.h"

namespace tarnwick::shell {
class App;
}
namespace tarnwick::storage::db {
class Database;
}

namespace tarnwick::services::streaming_transcript {

// The one last step of a streaming transcript that a retry of its stored recording finished (a
// live session's is the dictation's own, after its stop): a transcript in status "cleaning" gets
// its final text, statistics and recording retention under the session's settings; any other
// comes back as it is. The pages are told of the row either way. Gives the failed step's text.
// Blocks: for runtime workers.
[[nodiscard]] StreamingResult finalize_finished_transcript(
    shell::App& app, std::shared_ptr<storage::db::Database> db, const UploadSession& session,
    storage::models::TranscriptRecord finished);

}  // namespace tarnwick::services::streaming_transcript
