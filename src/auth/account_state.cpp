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

DictationScope::DictationScope(shell::App& app) : app_(app) {
  app_.state<AccountState>().active_dictations.fetch_add(1);
}

// The pending flag and the counter are two atomics, so both sides must be ordered to leave no
// window in which a change is lost: the deferring side raises the flag before it looks at the
// counter, and whoever then sees the counter at zero claims the flag by swapping it. If the last
// scope ends before the flag is raised, the deferring side sees zero and applies; if it ends
// after, the scope's swap finds the flag. Either way exactly one of them applies the change.
DictationScope::~DictationScope() {
  auto& state = app_.state<AccountState>();
  if (state.active_dictations.fetch_sub(1) == 1 && state.account_scope_pending.exchange(false)) {
    session::apply_account_scope(app_);
  }
}

void apply_account_scope_when_idle(shell::App& app) {
  auto& state = app.state<AccountState>();
  state.account_scope_pending.store(true);
  if (state.active_dictations.load() == 0 && state.account_scope_pending.exchange(false)) {
    session::apply_account_scope(app);
  }
}

}  // namespace tarnwick::auth
