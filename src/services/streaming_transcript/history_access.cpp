#include "services/streaming_transcript/history_access.h"

#include "auth/account_state.h"
#include "base/event_names.h"
#include "shell/app.h"
#include "shell/events.h"

namespace tarnwick::services::streaming_transcript {

std::expected<std::shared_ptr<storage::db::Database>, std::string> history_db(shell::App& app) {
  auto db = app.state<auth::AccountState>().db;
  if (!db) return std::unexpected(std::string("history database is not open"));
  return db;
}

void broadcast_transcript_updated(shell::App& app) {
  events::emit_logged(app, event_names::TRANSCRIPT_UPDATED);
}

}  // namespace tarnwick::services::streaming_transcript
