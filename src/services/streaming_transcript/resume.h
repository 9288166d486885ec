#pragma once

namespace tarnwick::shell {
class App;
}

namespace tarnwick::services::streaming_transcript {

// Takes up, once at start-up, what an earlier run of the app left unfinished: every queued
// deletion of a hosted recording session is sent again, interrupted transcripts are marked, and
// each unfinished recording session is repaired, transcribed and finalised by a task of its own
// (`retry_failed_parts`). Only spawns: nothing waits, and every failure is a warning in the log.
// REQUIRES: the history database is open and AppState is registered.
void resume_interrupted(shell::App& app);

}  // namespace tarnwick::services::streaming_transcript
