#pragma once

#include <cstdint>
#include <expected>
#include <string>

#include "base/error.h"
#include "services/streaming_transcript/retry_line.h"
#include "storage/models.h"

namespace tarnwick::shell {
class App;
}
namespace tarnwick::dictation {
struct AppState;
}

namespace tarnwick::dictation::retry {

// Transcribes a stored transcript that did not end with a text again. A recording session left
// "no_speech" or "needs_attention" (or stopped before any text) has its unfinished parts uploaded
// again and is finished as a live dictation is; one that still needs attention afterwards answers
// the error saying why (the row's). A "failed" single-file transcript is transcribed again whole.
// Any other row comes back unchanged, at once. Only the row a page saw (`row`, id and recording
// session) is retried: when another dictation's row has its id now, or by the retry's turn, the
// answer is storage::models::NOT_IN_HISTORY and that row is left alone; when the user signed out
// of its account by then, the answer is SIGNED_OUT_BEFORE_RETRY and the row stays in that
// account's history. A retry that sends anything waits its turn in the app's line of retries
// (RetryLine), ahead of the app's own resumes, and holds no thread meanwhile; asked again while it
// waits or runs, it sends nothing more and answers both asks. A quit stops it where it stands, for
// the next start to take up; the row's deletion, with NOT_IN_HISTORY, which is also the answer for
// a recording's row deleted before the retry was asked for.
// `answer` hears the outcome once, on whichever thread has it (perhaps this one, before the
// return). Blocks on the database: for runtime workers.
void retry_transcript(shell::App& app, tarnwick::dictation::AppState& state,
                      const storage::models::TranscriptIdentity& row,
                      services::streaming_transcript::RetryAnswer answer);

// Gives a recording that was stopped and saved ("stopped", "stopped_inactive") its AI clean-up;
// any other row comes back unchanged. Only the row a page saw, as retry_transcript. Blocks: for
// runtime workers.
[[nodiscard]] error::AppResult<storage::models::TranscriptRecord> cleanup_transcript(
    shell::App& app, tarnwick::dictation::AppState& state,
    const storage::models::TranscriptIdentity& row);

}  // namespace tarnwick::dictation::retry
