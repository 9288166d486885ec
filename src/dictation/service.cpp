#include "dictation/service.h"

#include <nlohmann/json.hpp>
#include <vector>

#include "dictation/app_state.h"
#include "auth/api/session_invalidation.h"
#include "auth/session.h"
#include "base/event_names.h"
#include "base/log.h"
#include "dictation/readiness.h"
#include "providers/resolution.h"
#include "shell/app.h"
#include "shell/events.h"
#include "storage/account_scope.h"

namespace tarnwick::dictation {

namespace {

namespace fs = std::filesystem;
using dictation::state::DictationEvent;
using dictation::state::DictationPhase;
using dictation::state::TransitionOutcome;

inline constexpr const char* SESSION_EXPIRED_NOTICE = "Session expired — sign in to dictate";

// The path's elements without the empty one a trailing separator leaves; repeated separators
// already give no element of their own.
std::vector<fs::path> elements(const fs::path& path) {
  std::vector<fs::path> kept;
  for (const auto& element : path) {
    if (!element.empty()) kept.push_back(element);
  }
  return kept;
}

// Whether two paths name the same place, however many separators they spell it with.
bool same_location(const fs::path& left, const fs::path& right) {
  return elements(left) == elements(right);
}

}  // namespace

DictationService::DictationService(shell::App& app, std::shared_ptr<storage::db::Database> db,
                                   SettingsSnapshot settings, fs::path data_root)
    : app_(&app),
      db_(std::move(db)),
      settings_(std::move(settings)),
      data_root_(std::move(data_root)),
      words_(storage::words::load_account_words(data_root_)) {}

providers::ProviderResult<providers::ProviderBundle> DictationService::provider_bundle() const {
  // A request made for one account must never go out under another account's session.
  if (!same_location(auth::session::active_data_root(*app_), data_root_)) {
    log::warn(LOG_TARGET, "the account changed mid-dictation; refusing to send its request");
    return std::unexpected(providers::ProviderError::unauthorized());
  }
  return providers::resolve_provider_bundle_with_client(
      *app_, app_->state<tarnwick::dictation::AppState>().api_client);
}

providers::context::AiActionContext DictationService::action_context(
    std::optional<std::string> source_language) const {
  return {.output_language = settings_.output_language,
          .vocabulary = settings_.vocabulary,
          .source_language = std::move(source_language),
          .tone = settings_.tone};
}

TransitionOutcome DictationService::transition_phase(DictationEvent event,
                                                     DictationPhase phase) const {
  // With the session lock unusable nothing can be applied, but the pages still learn where the
  // dictation has got to.
  auto outcome = TransitionOutcome::Invalid;
  if (auto session = app_->state<tarnwick::dictation::AppState>().dictation.lock()) {
    outcome = (*session)->transition(event);
    if (outcome == TransitionOutcome::Invalid) return outcome;
  }
  events::emit_logged(*app_, event_names::DICTATION_STATE,
                      {{"state", dictation::state::wire_name(phase)}, {"message", nullptr}});
  return outcome;
}

void DictationService::invalidate_and_block_dictation() const {
  // The rejection is about this dictation's account: a session another sign-in saved meanwhile
  // (whose data root differs) is not the one the service turned down.
  auth::api::invalidate_session(*app_, [&](const auth::session::AuthTokens& saved) {
    const auto base = app_->app_data_dir();
    if (!base) return false;
    const auto root = storage::account_scope::real_account_subtree(*base, saved).value_or(*base);
    return same_location(root, data_root_);
  });
  dictation::readiness::show_attention_bubble(
      *app_, dictation::readiness::DictationReadiness::attention(SESSION_EXPIRED_NOTICE));
}

}  // namespace tarnwick::dictation
