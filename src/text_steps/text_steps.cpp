#include "text_steps/text_steps.h"

#include <vector>

#include "auth/account_state.h"
#include "auth/api/session_invalidation.h"
#include "auth/session.h"
#include "base/log.h"
#include "providers/resolution.h"
#include "shell/app.h"
#include "storage/account_scope.h"
#include "storage/db.h"

namespace tarnwick::text_steps {

namespace {

namespace fs = std::filesystem;

constexpr const char* TRANSCRIPT_NOT_FOUND = "transcript not found";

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

TextSteps::TextSteps(shell::App& app, std::shared_ptr<storage::db::Database> db,
                     SettingsSnapshot settings, fs::path data_root)
    : app_(&app),
      db_(std::move(db)),
      settings_(std::move(settings)),
      data_root_(std::move(data_root)),
      words_(storage::words::load_account_words(data_root_)) {}

providers::ProviderResult<providers::ProviderBundle> TextSteps::provider_bundle() const {
  // A request made for one account must never go out under another account's session.
  if (!same_location(auth::session::active_data_root(*app_), data_root_)) {
    log::warn(LOG_TARGET, "the account changed mid-dictation; refusing to send its request");
    return std::unexpected(providers::ProviderError::unauthorized());
  }
  return providers::resolve_provider_bundle_with_client(
      *app_, app_->state<auth::AccountState>().api_client);
}

error::AppResult<storage::models::TranscriptRecord> TextSteps::seen_transcript(
    const storage::models::TranscriptIdentity& row) const {
  auto found = db_->find_transcript(row);
  if (!found) return std::unexpected(error::AppError::from_db(found.error()));
  if (*found) return std::move(**found);
  // Only which refusal to give: nothing is done to whatever row has the id.
  auto other = db_->get_transcript(row.id);
  if (!other) return std::unexpected(error::AppError::from_db(other.error()));
  return std::unexpected(
      error::AppError::invalid(*other ? storage::models::NOT_IN_HISTORY : TRANSCRIPT_NOT_FOUND));
}

providers::context::AiActionContext TextSteps::action_context(
    std::optional<std::string> source_language) const {
  return {.output_language = settings_.output_language,
          .vocabulary = settings_.vocabulary,
          .source_language = std::move(source_language),
          .tone = settings_.tone};
}

void TextSteps::invalidate_and_block_dictation() const {
  // The rejection is about this dictation's account: a session another sign-in saved meanwhile
  // (whose data root differs) is not the one the service turned down.
  auth::api::invalidate_session(*app_, [&](const auth::session::AuthTokens& saved) {
    const auto base = app_->app_data_dir();
    if (!base) return false;
    const auto root = storage::account_scope::real_account_subtree(*base, saved).value_or(*base);
    return same_location(root, data_root_);
  });
  app_->state<auth::AccountState>().session_rejected(*app_);
}

}  // namespace tarnwick::text_steps
