#pragma once

namespace tarnwick::bindings {
class CommandTable;
}

namespace tarnwick::commands::stats {

// The pages' read access to the history and the statistics, and copying the newest transcript:
// `get_stats_months`, `get_monthly_stats`, `search_transcripts`, `get_dashboard_stats`,
// `get_last_transcript`, `get_stats_for_month`, `get_stats_for_range`, `copy_last_transcript`,
// `get_transcript_count`, `get_transcript_history`. All run on the main thread; a database
// error reaches the page as its display text.
void register_commands(bindings::CommandTable& table);

}  // namespace tarnwick::commands::stats
