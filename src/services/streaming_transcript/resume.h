#pragma once

namespace tarnwick::shell {
class App;
}
namespace tarnwick::storage::db {
class Database;
}

namespace tarnwick::services::streaming_transcript {

// Takes up, once at start-up, what an earlier run of the app left unfinished: every queued
// deletion of a hosted recording session is sent again, a recording session that no row names
// gets one (`adopt_unnamed_recordings`), interrupted transcripts are marked, and each unfinished
// recording session is repaired, transcribed and finalised (`retry_failed_parts`). The deletions
// are queued and sent a few at a time, and the resumes wait in the app's one line of retries
// (RetryLine) behind the user's, so that any number of them leaves the runtime's workers to
// dictation and commands; a resume whose turn comes after its history changed (an account change,
// a set-aside) leaves its row for a later start. A quit drops what is still queued and stops the
// running resumes where they stand, for the next start. Only queues: nothing waits, and every
// failure is a warning in the log.
// REQUIRES: the history database is open and AppState is registered.
void resume_interrupted(shell::App& app);

// From now on, whenever `db` is set aside as damaged, the recording sessions whose rows
// went with it and whose text was never stored are taken up in the fresh history and resumed as
// at start-up, on a task of their own; a folder that a dictation, a retry or a resume works on is
// left to it (a running dictation carries its own). Call once for each history opened for the
// run, the first after `resume_interrupted`. `app` must outlive `db`.
void resume_after_set_asides(shell::App& app, storage::db::Database& db);

}  // namespace tarnwick::services::streaming_transcript
