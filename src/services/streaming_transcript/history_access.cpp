/*
 * Looks up the history database for the streaming transcript services, either the signed-in
 * account's or the one open under a given data root. A missing database becomes an error text. The
 * file also emits the transcript-updated event to the pages.
 */
#include "services/streaming_transcript/history_access.h"

#include "auth/account_state.h"
#include "base/event_names.h"
#include "shell/app.h"
#include "shell/events.h"

namespace tarnwick::services::streaming_transcript {

namespace {

std::expected<std::shared_ptr<storage::db::Database>, std::string> opened(
    std::shared_ptr<storage::db::Database> db) {
  // A null handle becomes the error "history database is not open" instead of reaching the
  // callers.
  if (!db) return std::unexpected(std::string("history database is not open"));
  return db;
}

}  // namespace

std::expected<std::shared_ptr<storage::db::Database>, std::string> history_db(shell::App& app) {
  return history_db(app.state<auth::AccountState>());
}

std::expected<std::shared_ptr<storage::db::Database>, std::string> history_db(
    const auth::AccountState& state) {
  return opened(state.db());
}

std::expected<std::shared_ptr<storage::db::Database>, std::string> history_db(
    shell::App& app, const std::filesystem::path& data_root) {
  return opened(app.state<auth::AccountState>().db_under(data_root));
}

void broadcast_transcript_updated(shell::App& app) {
  events::emit_logged(app, event_names::TRANSCRIPT_UPDATED);
}

}  // namespace tarnwick::services::streaming_transcript
