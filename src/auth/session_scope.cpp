#include "auth/account_state.h"
#include "auth/session.h"
#include "base/log.h"
#include "base/try.h"
#include "shell/app.h"
#include "storage/account_folders.h"
#include "storage/account_scope.h"
#include "storage/data_root.h"
#include "storage/db.h"
#include "storage/db_recovery.h"

namespace tarnwick::auth::session {

namespace {

std::expected<void, std::string> reopen_under(shell::App& app, storage::db::Database& db,
                                              const std::filesystem::path& root) {
  // An unresolved data folder must never become the working directory.
  TRY_VOID(storage::data_root::require_usable(root));
  // The account's history is met here as at start-up: a damaged one is set aside and replaced.
  if (auto reopened = storage::db_recovery::reopen_and_notify(app, db, root / "tarnwick.db");
      !reopened) {
    return std::unexpected(reopened.error().display());
  }
  return {};
}

}  // namespace

std::filesystem::path active_data_root(shell::App& app) {
  auto base = app.app_data_dir();
  if (!base) return {};
  auto tokens = load_tokens(app);
  const auto session = tokens ? std::move(*tokens) : std::nullopt;
  return storage::account_scope::real_account_subtree(*base, session).value_or(*base);
}

void apply_account_scope(shell::App& app) {
  auto& state = app.state<auth::AccountState>();
  if (!state.db) {
    storage::account_folders::remove_released(app, std::nullopt);
    return;
  }
  std::lock_guard io(state.account_scope_io);
  const auto root = active_data_root(app);
  const auto reopened = reopen_under(app, *state.db, root);
  // Until a re-open succeeds the database still holds an earlier account's history; dictating
  // now would file this account's words there, so readiness refuses while this flag is up.
  state.account_scope_failed.store(!reopened);
  if (!reopened) {
    log::error(LOG_TARGET, "failed to re-scope database on auth change: {}", reopened.error());
    return;
  }
  // Only now has the database let go of a deleted account's folder.
  storage::account_folders::remove_released(app, root);
}

void rescope_after_session_change(shell::App& app) {
  app.state<auth::AccountState>().clear_identity_caches();
  auth::apply_account_scope_when_idle(app);
}

bool account_scope_ready(shell::App& app) {
  auto& state = app.state<auth::AccountState>();
  if (!state.account_scope_failed.load()) return true;
  // With a scope alive the database must stay where it is; the next check without one retries.
  if (state.active_dictations.load() == 0) apply_account_scope(app);
  return !state.account_scope_failed.load();
}

}  // namespace tarnwick::auth::session
