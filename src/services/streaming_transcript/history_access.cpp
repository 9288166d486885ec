#include "services/streaming_transcript/history_access.h"

#include "events.h"
#include "shell/app.h"
#include "state.h"

namespace tarnwick::services::streaming_transcript {

std::expected<std::shared_ptr<storage::db::Database>, std::string> history_db(shell::App& app) {
  auto db = app.state<state::AppState>().db;
  if (!db) return std::unexpected(std::string("history database is not open"));
  return db;
}

void broadcast_transcript_updated(shell::App& app) {
  events::emit_logged(app, "transcript:updated");
}

}  // namespace tarnwick::services::streaming_transcript
