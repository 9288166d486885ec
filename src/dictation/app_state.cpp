#include "dictation/app_state.h"

#include "shell/app.h"

namespace tarnwick::dictation {

void AppState::clear_identity_caches() {
  if (auto guard = readiness.lock()) (*guard)->reset();
}

void register_app_state(shell::App& app, std::shared_ptr<AppState> state) {
  app.manage(std::shared_ptr<auth::AccountState>(state));
  app.manage(std::move(state));
}

}  // namespace tarnwick::dictation
