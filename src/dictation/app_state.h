#pragma once

#include <memory>
#include <optional>

#include "auth/account_state.h"
#include "dictation/readiness.h"
#include "dictation/state.h"
#include "runtime/poisoning_mutex.h"
#include "text/focus.h"

namespace tarnwick::shell {
class App;
}

namespace tarnwick::dictation {

// The transcript waiting in the review panel, and where its dictation's text was headed.
struct PendingReview {
  int64_t transcript_id = 0;
  text::focus::DictationSink sink;
};

// The one shared application state, registered at setup and reached through the app handle; the
// lower layers reach its account share as auth::AccountState. Thread-safe, as that share is.
struct AppState : auth::AccountState {
  runtime::PoisoningMutex<tarnwick::dictation::state::DictationSession> dictation;
  runtime::PoisoningMutex<std::optional<PendingReview>> pending_review;
  runtime::PoisoningMutex<std::optional<tarnwick::dictation::readiness::DictationReadiness>>
      readiness;

  void clear_identity_caches() override;
  // Tells the user to sign in before dictating.
  void session_rejected(shell::App& app) override;
};

// Registers `state` with `app`, both whole and as its account share.
void register_app_state(shell::App& app, std::shared_ptr<AppState> state);

}  // namespace tarnwick::dictation
