#pragma once

#include <cstdint>
#include <expected>
#include <string>

#include "base/error.h"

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
// Also `delete_transcript` {id}, on the runtime.
void register_commands(bindings::CommandTable& table);

// Deletes a stored transcript: its row and parts, its audio under the account data root and the
// hosted service's copy of its recording session. The hosted deletion is queued before it is sent
// and stays queued, for the next start-up, when it cannot be sent now. No such row is success.
// A database failure is a Storage error, an audio file that cannot be removed an Io one.
// Blocks on the database, the disk and the network: for runtime workers.
[[nodiscard]] error::AppResult<void> delete_transcript(shell::App& app, dictation::AppState& state,
                                                       int64_t id);

}  // namespace tarnwick::commands::stats
