/*
 * Forwards the data root to the session, sets and clears the auth error through its poisoning
 * lock, and counts live dictation scopes: up when one is built, down when it is destroyed.
 */
#include "auth/account_state.h"

#include "auth/session.h"
#include "shell/app.h"

namespace tarnwick::auth {

std::filesystem::path AccountState::active_data_root(shell::App& app) {
  return session::active_data_root(app);
}

void AccountState::set_auth_error(std::string message) {
  if (auto guard = auth_error.lock()) **guard = std::move(message);
}

void AccountState::clear_auth_error() {
  if (auto guard = auth_error.lock()) (*guard)->reset();
}

DictationScope::DictationScope(shell::App& app)
    : app_(app), history_(app.state<AccountState>().db()) {
  app_.state<AccountState>().active_dictations.fetch_add(1);
}

DictationScope::~DictationScope() { app_.state<AccountState>().active_dictations.fetch_sub(1); }

}  // namespace tarnwick::auth
