#pragma once

#include "base/error.h"
#include "storage/models.h"

namespace tarnwick::bindings {
class Call;
}

namespace tarnwick::commands {

// The row a page names for an action on the history: the "id" and the "sessionId" (null or absent
// for a row made without a recording session) it read with the row. Ids start again in a fresh
// history, so the id alone could name another dictation's row by the time the action runs.
[[nodiscard]] error::AppResult<storage::models::TranscriptIdentity> transcript_row(
    const bindings::Call& call);

}  // namespace tarnwick::commands
