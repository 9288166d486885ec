/*
 * Resolves the account's history database, with an error the user can read when none is open.
 * Clears the per-account caches when the identity changes, and registers the shared state with the
 * app under each type its users look it up by.
 */
#include "dictation/app_state.h"

#include "shell/app.h"
#include "storage/db.h"

namespace tarnwick::dictation {

namespace {

constexpr const char* SESSION_EXPIRED_NOTICE = "Session expired — sign in to dictate";
constexpr const char* HISTORY_NOT_OPEN = "history database is not open";

error::AppResult<std::shared_ptr<storage::db::Database>> opened(
    const auth::AccountState& state, std::shared_ptr<storage::db::Database> history) {
  if (history) return history;
  // A waiting account change means another program holds the history, which gets its own message
  // rather than the generic one.
  if (state.account_history_waiting.load()) {
    return std::unexpected(error::AppError::storage(std::string(storage::db::IN_USE_ERROR)));
  }
  return std::unexpected(error::AppError::storage(HISTORY_NOT_OPEN));
}

}  // namespace

error::AppResult<std::shared_ptr<storage::db::Database>> account_history(
    const auth::AccountState& state) {
  return opened(state, state.db());
}

error::AppResult<std::shared_ptr<storage::db::Database>> account_history(
    const auth::AccountState& state, const std::filesystem::path& data_root) {
  return opened(state, state.db_under(data_root));
}

void AppState::clear_identity_caches() {
  if (auto guard = readiness.lock()) (*guard)->reset();
  // The row under review is the earlier account's: the next account is not shown its text.
  if (auto guard = pending_review.lock()) (*guard)->reset();
}

void AppState::session_rejected(shell::App& app) {
  readiness::show_attention_bubble(
      app, readiness::DictationReadiness::attention(SESSION_EXPIRED_NOTICE));
}

void register_app_state(shell::App& app, std::shared_ptr<AppState> state) {
  // The same object is registered three times, as the account share, as account storage and as the
  // whole state. It is moved only last because the first two conversions still need it.
  app.manage(std::shared_ptr<auth::AccountState>(state));
  app.manage(std::shared_ptr<storage::AccountStorage>(state));
  app.manage(std::move(state));
}

}  // namespace tarnwick::dictation
