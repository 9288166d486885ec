/*
 * Counts dictations in progress through DictationScope; the last one to end applies an
 * account-scope change left pending meanwhile.
 */
#include "state.h"

#include "shell/app.h"

namespace tarnwick::state {

void AppState::set_auth_error(std::string message) {
  if (auto guard = auth_error.lock()) **guard = std::move(message);
}

void AppState::clear_auth_error() {
  if (auto guard = auth_error.lock()) (*guard)->reset();
}

void AppState::clear_identity_caches() {
  if (auto guard = readiness.lock()) (*guard)->reset();
}

DictationScope::DictationScope(shell::App& app) : app_(app) {
  app_.state<AppState>().active_dictations.fetch_add(1);
}

DictationScope::~DictationScope() {
  auto& state = app_.state<AppState>();
  // fetch_sub gives the old count, so 1 means this was the last; exchange takes the flag so the
  // change is applied once.
  if (state.active_dictations.fetch_sub(1) == 1 && state.account_scope_pending.exchange(false)) {
    auth::session::apply_account_scope(app_);
  }
}

}  // namespace tarnwick::state
