#pragma once

#include <cstdint>
#include <expected>
#include <string>

#include "base/error.h"
#include "storage/models.h"

namespace tarnwick::bindings {
class CommandTable;
}
namespace tarnwick::shell {
class App;
}
namespace tarnwick::dictation {
struct AppState;
}

namespace tarnwick::commands::stats {

// The pages' read access to the history and the statistics, and copying the newest transcript:
// `get_stats_months`, `get_monthly_stats`, `search_transcripts`, `get_dashboard_stats`,
// `get_last_transcript`, `get_stats_for_month`, `get_stats_for_range`, `copy_last_transcript`,
// `get_transcript_count`, `get_transcript_history`. All run on the main thread; a database
// error reaches the page as its display text.
// Also `delete_transcript` {id, sessionId}, on the runtime.
void register_commands(bindings::CommandTable& table);

// Deletes the stored transcript a page saw (`row`, its id and recording session): its row and
// parts, its audio under the data root of the history that held it and the hosted service's copy
// of its recording session. The hosted deletion is queued before it is sent and stays queued, for
// the next start-up, when it cannot be sent now. No row of that id is success; another
// dictation's row of that id is left alone and refused (storage::models::NOT_IN_HISTORY).
// A database failure is a Storage error, an audio file that cannot be removed an Io one.
// Blocks on the database, the disk and the network: for runtime workers.
[[nodiscard]] error::AppResult<void> delete_transcript(
    shell::App& app, dictation::AppState& state, const storage::models::TranscriptIdentity& row);

}  // namespace tarnwick::commands::stats
