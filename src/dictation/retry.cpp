#include "dictation/retry.h"

#include <optional>
#include <utility>

#include "auth/session.h"
#include "base/try.h"
#include "dictation/app_state.h"
#include "dictation/service.h"
#include "services/streaming_transcript/part_retry.h"
#include "storage/db.h"
#include "storage/settings.h"
#include "text/unicode.h"

namespace tarnwick::dictation::retry {

namespace {

using storage::models::TranscriptRecord;

constexpr const char* STILL_NOT_TRANSCRIBED = "The recording still could not be transcribed.";

// A recording session whose parts can be uploaded again; a "failed" or any other row goes to the
// single-file retry, which hands back what it does not retry.
bool takes_session_retry(const TranscriptRecord& record) {
  if (record.status == "no_speech" || record.status == "needs_attention") return true;
  const bool stopped = record.status == "stopped" || record.status == "stopped_inactive";
  return stopped && text::unicode::trim(record.raw_text).empty();
}

error::AppResult<TranscriptRecord> retry_single_file(
    shell::App& app, tarnwick::dictation::AppState& state,
    storage::models::StoredAppSettings settings, const storage::models::TranscriptIdentity& row) {
  const auto data_root = auth::session::active_data_root(app);
  const auth::DictationScope scope(app);
  // The service goes before the scope ends: a deferred account switch must not find it alive.
  return dictation::DictationService(app, state.db, std::move(settings), data_root)
      .retry_transcript(row);
}

}  // namespace

error::AppResult<TranscriptRecord> retry_transcript(
    shell::App& app, tarnwick::dictation::AppState& state,
    const storage::models::TranscriptIdentity& row) {
  auto settings = storage::settings::load_settings(app);
  // Another row that has the id now is no route's: the single-file retry refuses it.
  auto found = state.db->find_transcript(row);
  if (!found) return std::unexpected(error::AppError::from_db(found.error()));
  if (*found && takes_session_retry(**found)) {
    // The failed step is known only by its text.
    auto retried =
        services::streaming_transcript::retry_failed_parts(app, state, std::move(settings), row);
    if (!retried) return std::unexpected(error::AppError::other(std::move(retried).error()));
    // The row is as the retry left it; what still keeps it from its text is the answer.
    if (retried->status == "needs_attention") {
      return std::unexpected(error::AppError::other(
          std::move(retried->error).value_or(std::string(STILL_NOT_TRANSCRIBED))));
    }
    return std::move(*retried);
  }
  return retry_single_file(app, state, std::move(settings), row);
}

error::AppResult<TranscriptRecord> cleanup_transcript(
    shell::App& app, tarnwick::dictation::AppState& state,
    const storage::models::TranscriptIdentity& row) {
  const auto data_root = auth::session::active_data_root(app);
  const auth::DictationScope scope(app);
  return dictation::DictationService(app, state.db, storage::settings::load_settings(app),
                                     data_root)
      .clean_stopped_transcript(row);
}

}  // namespace tarnwick::dictation::retry
