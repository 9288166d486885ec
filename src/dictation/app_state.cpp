#include "dictation/app_state.h"

#include "shell/app.h"

namespace tarnwick::dictation {

namespace {
constexpr const char* SESSION_EXPIRED_NOTICE = "Session expired — sign in to dictate";
}  // namespace

void AppState::clear_identity_caches() {
  if (auto guard = readiness.lock()) (*guard)->reset();
}

void AppState::session_rejected(shell::App& app) {
  readiness::show_attention_bubble(
      app, readiness::DictationReadiness::attention(SESSION_EXPIRED_NOTICE));
}

void register_app_state(shell::App& app, std::shared_ptr<AppState> state) {
  app.manage(std::shared_ptr<auth::AccountState>(state));
  app.manage(std::shared_ptr<storage::AccountStorage>(state));
  app.manage(std::move(state));
}

}  // namespace tarnwick::dictation
