#pragma once

#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "auth/account_state.h"
#include "base/error.h"
#include "dictation/readiness.h"
#include "dictation/state.h"
#include "runtime/poisoning_mutex.h"
#include "storage/models.h"
#include "text/focus.h"

namespace tarnwick::shell {
class App;
}

namespace tarnwick::dictation {

// The transcript waiting in the review panel, and where its dictation's text was headed.
struct PendingReview {
  int64_t transcript_id = 0;
  text::focus::DictationSink sink;
  // The recording session of the transcript's row (none for a row made without one): with the
  // id, it tells the row from one that has the same id in a history started since (the one the
  // row was in set aside as damaged, or another account's).
  std::optional<std::string> session_id = std::nullopt;
  // The account data root whose history holds the row; none when not known.
  std::optional<std::filesystem::path> data_root = std::nullopt;

  storage::models::TranscriptIdentity identity() const { return {transcript_id, session_id}; }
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

// The signed-in account's history; an error the user can read when none is open for it (another
// program holds it while an account change waits for it, or it could not be opened).
error::AppResult<std::shared_ptr<storage::db::Database>> account_history(
    const auth::AccountState& state);
// The history open under `data_root` (AccountStorage::db_under), for work that began there; the
// same errors when none is.
error::AppResult<std::shared_ptr<storage::db::Database>> account_history(
    const auth::AccountState& state, const std::filesystem::path& data_root);

// Registers `state` with `app`, both whole and as its account share.
void register_app_state(shell::App& app, std::shared_ptr<AppState> state);

}  // namespace tarnwick::dictation
