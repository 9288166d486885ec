#include "dictation/retry.h"

#include <optional>
#include <stop_token>
#include <string>
#include <utility>

#include "auth/account_state.h"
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

namespace line = services::streaming_transcript;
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
  auto history = TRY(account_history(state, data_root));
  return dictation::DictationService(app, std::move(history), std::move(settings), data_root)
      .retry_transcript(row);
}

line::RetryOutcome retry_session(shell::App& app, tarnwick::dictation::AppState& state,
                                 storage::models::StoredAppSettings settings,
                                 const storage::models::TranscriptIdentity& row,
                                 std::stop_token stop) {
  // The failed step is known only by its text.
  auto retried = line::retry_failed_parts(app, state, std::move(settings), row, std::move(stop));
  if (!retried) return line::retry_failure(std::move(retried).error());
  return std::move(*retried);
}

// The retry of the row as it stands when the retry's turn came.
line::RetryOutcome retry_in_turn(shell::App& app, tarnwick::dictation::AppState& state,
                                 storage::models::StoredAppSettings settings,
                                 const line::RetryKey& asked, std::stop_token stop) {
  // Taken before the check, so that no account change comes between the check and the retry.
  const auth::DictationScope scope(app);
  // The transcript stays in the history of the account the user left.
  if (asked.data_root != auth::session::active_data_root(app)) {
    return line::retry_failure(std::string(line::SIGNED_OUT_BEFORE_RETRY));
  }
  if (!line::still_names_it(app, asked)) {
    return line::retry_failure(storage::models::NOT_IN_HISTORY);
  }
  const auto& row = asked.row;
  auto history = account_history(state, asked.data_root);
  if (!history) return std::unexpected(std::move(history).error());
  auto found = (*history)->find_transcript(row);
  if (!found) return std::unexpected(error::AppError::from_db(found.error()));
  if (*found && takes_session_retry(**found)) {
    return retry_session(app, state, std::move(settings), row, std::move(stop));
  }
  return retry_single_file(app, state, std::move(settings), row);
}

// The row as the retry left it; what still keeps a recording from its text is the answer.
line::RetryOutcome as_answered(line::RetryOutcome retried) {
  if (retried && retried->status == "needs_attention") {
    return line::retry_failure(
        std::move(retried->error).value_or(std::string(STILL_NOT_TRANSCRIBED)));
  }
  return retried;
}

}  // namespace

void retry_transcript(shell::App& app, tarnwick::dictation::AppState& state,
                      const storage::models::TranscriptIdentity& row, line::RetryAnswer answer) {
  auto settings = storage::settings::load_settings(app);
  // Another row that has the id now is no route's: the single-file retry refuses it.
  auto history = account_history(state);
  if (!history) return answer(std::unexpected(std::move(history).error()));
  auto found = (*history)->find_transcript(row);
  if (!found) return answer(std::unexpected(error::AppError::from_db(found.error())));
  // A recording the page saw and the user deleted since, perhaps while this call was on its way:
  // the answer of a retry whose row is deleted while it runs.
  if (!*found && row.session_id) {
    return answer(line::retry_failure(storage::models::NOT_IN_HISTORY));
  }
  if (!*found) return answer(retry_single_file(app, state, std::move(settings), row));
  const line::RetryKey asked{.data_root = auth::session::active_data_root(app), .row = row};
  line::RetryAnswer answered = [answer =
                                    std::move(answer)](const line::RetryOutcome& retried) mutable {
    answer(as_answered(retried));
  };
  auto& retries = line::retry_line(app);
  if (!takes_session_retry(**found) && (*found)->status != "failed") {
    // Nothing to send: a row whose status says that it is being retried gets that retry's
    // outcome, any other comes back as it is.
    if (retries.join(asked, answered)) return;
    return answered(retry_single_file(app, state, std::move(settings), row));
  }
  retries.ask(
      asked, line::Asker::User,
      [&app, &state, settings = std::move(settings),
       asked](std::stop_token stop) mutable -> line::RetryOutcome {
        return retry_in_turn(app, state, std::move(settings), asked, std::move(stop));
      },
      std::move(answered));
}

error::AppResult<TranscriptRecord> cleanup_transcript(
    shell::App& app, tarnwick::dictation::AppState& state,
    const storage::models::TranscriptIdentity& row) {
  const auto data_root = auth::session::active_data_root(app);
  const auth::DictationScope scope(app);
  auto history = TRY(account_history(state, data_root));
  return dictation::DictationService(app, std::move(history), storage::settings::load_settings(app),
                                     data_root)
      .clean_stopped_transcript(row);
}

}  // namespace tarnwick::dictation::retry
