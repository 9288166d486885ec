#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <utility>

#include "auth/account_state.h"
#include "auth/session.h"
#include "base/log.h"
#include "shell/app.h"
#include "storage/account_folders.h"
#include "storage/account_scope.h"
#include "storage/data_root.h"
#include "storage/db.h"
#include "storage/db_recovery.h"
#include "storage/db_wait.h"

namespace tarnwick::auth::session {

std::filesystem::path active_data_root(shell::App& app) {
  auto base = app.app_data_dir();
  if (!base) return {};
  auto tokens = load_tokens(app);
  const auto session = tokens ? std::move(*tokens) : std::nullopt;
  return storage::account_scope::real_account_subtree(*base, session).value_or(*base);
}

namespace {

namespace fs = std::filesystem;

// Puts `history` (none: none is open yet) in place as the signed-in account's; the history it
// replaces closes with the last work that holds it, and a deleted account's folder goes then.
// REQUIRES: account_scope_io is held.
void install(shell::App& app, std::shared_ptr<storage::db::Database> history,
             const fs::path& root) {
  auto& state = app.state<AccountState>();
  if (history && state.prepare_history) state.prepare_history(history);
  const bool opened = history != nullptr;
  auto replaced = state.replace_db(std::move(history), root);
  storage::account_folders::remove_released(
      app, opened ? std::optional<fs::path>(root) : std::nullopt, std::move(replaced));
}

// The history of `root` opened, the one that work still holds reused.
storage::db::DbResult<std::shared_ptr<storage::db::Database>> open_history(shell::App& app,
                                                                           const fs::path& root) {
  if (auto held = app.state<AccountState>().db_under(root)) return held;
  // The account's history is met here as at start-up: a damaged one is set aside and replaced.
  return storage::db_recovery::open_and_notify(app, root / "tarnwick.db");
}

// Waits, off this thread, for the history at `root` that another program holds, and puts it in
// place once it opens, unless another account change came meanwhile.
void open_once_free(shell::App& app, const fs::path& root, const storage::db::DbError& cause,
                    uint64_t change) {
  auto& state = app.state<AccountState>();
  state.account_history_waiting.store(true);
  auto still_wanted = [&state, change] { return state.account_changes.load() == change; };
  storage::db_wait::open_for_account_once_free(
      app, root / "tarnwick.db", cause, still_wanted,
      [&app, root, change](storage::db_wait::Opened opened) {
        auto& state = app.state<AccountState>();
        std::lock_guard io(state.account_scope_io);
        if (state.account_changes.load() != change) return;
        state.account_history_waiting.store(false);
        if (!opened) {
          log::error(LOG_TARGET, "failed to re-scope database on auth change: {}",
                     opened.error().display());
          return;
        }
        install(app, std::move(*opened), root);
        // The refusal that the wait gave a dictation no longer holds.
        state.clear_identity_caches();
      });
}

// REQUIRES: account_scope_io is held.
void apply_account_scope_locked(shell::App& app) {
  auto& state = app.state<AccountState>();
  const auto root = active_data_root(app);
  if (state.db() && state.db_root() == root) {
    // The same account (a profile change, say): its history stays open where it is.
    storage::account_folders::remove_released(app, root, nullptr);
    return;
  }
  // Work of the previous account still waiting for its turn is answered, never run under this one.
  const uint64_t change = state.account_changes.fetch_add(1) + 1;
  state.account_history_waiting.store(false);
  // An unresolved data folder must never become the working directory.
  if (auto usable = storage::data_root::require_usable(root); !usable) {
    install(app, nullptr, root);
    log::error(LOG_TARGET, "failed to re-scope database on auth change: {}", usable.error());
    return;
  }
  auto opened = open_history(app, root);
  if (opened) {
    install(app, std::move(*opened), root);
    return;
  }
  // From now on no work may start on the previous account's history: until the new one opens
  // there is none, and dictation is refused.
  install(app, nullptr, root);
  if (opened.error().is_passing() && !opened.error().is_keychain_failure()) {
    open_once_free(app, root, opened.error(), change);
    return;
  }
  log::error(LOG_TARGET, "failed to re-scope database on auth change: {}",
             opened.error().display());
}

}  // namespace

void apply_account_scope(shell::App& app) {
  std::lock_guard io(app.state<AccountState>().account_scope_io);
  apply_account_scope_locked(app);
}

void rescope_after_session_change(shell::App& app) {
  app.state<auth::AccountState>().clear_identity_caches();
  apply_account_scope(app);
}

bool account_scope_ready(shell::App& app) {
  auto& state = app.state<AccountState>();
  if (state.db()) return true;
  if (state.account_history_waiting.load()) return false;
  // An account change is putting its history in place: the dictation waits for none of it.
  std::unique_lock io(state.account_scope_io, std::try_to_lock);
  if (!io.owns_lock()) return false;
  // The last open failed: it is tried again, at once.
  if (!state.db()) apply_account_scope_locked(app);
  return state.db() != nullptr;
}

}  // namespace tarnwick::auth::session
