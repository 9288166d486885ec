#include <optional>
#include <string>

#include "auth/session.h"
#include "base/error.h"
#include "base/event_names.h"
#include "base/log.h"
#include "base/try.h"
#include "commands/stats.h"
#include "dictation/app_state.h"
#include "providers/session_discard.h"
#include "services/streaming_transcript/retry_line.h"
#include "shell/app.h"
#include "shell/events.h"
#include "storage/db.h"
#include "storage/recordings.h"

namespace tarnwick::commands::stats {

namespace {

constexpr std::string_view LOG_TARGET = "tarnwick_lib::commands::stats";

// The e-mail of the account that orders the deletion; an unreadable session counts as none.
std::optional<std::string> ordering_email(shell::App& app) {
  auto tokens = auth::session::load_tokens(app);
  if (!tokens || !*tokens) return std::nullopt;
  return (*tokens)->user_email;
}

// Queues the deletion of the service's copy of the session first, so that a deletion that cannot
// be sent now is sent by a later start-up, then sends it.
error::AppResult<void> delete_hosted_session(shell::App& app, storage::db::Database& db,
                                             const std::string& session_id) {
  if (auto queued = db.queue_transcription_deletion(session_id, ordering_email(app)); !queued) {
    return std::unexpected(error::AppError::from_db(queued.error()));
  }
  if (auto discarded = providers::discard_transcription_session(app, session_id); !discarded) {
    log::warn(LOG_TARGET, "hosted transcript deletion queued for retry: {}",
              discarded.error().message);
    return {};
  }
  if (auto completed = db.complete_transcription_deletion(session_id); !completed) {
    return std::unexpected(error::AppError::from_db(completed.error()));
  }
  return {};
}

}  // namespace

error::AppResult<void> delete_transcript(shell::App& app, dictation::AppState& state,
                                         const storage::models::TranscriptIdentity& row) {
  // The row is checked, its recording folder marked and the row removed in one step: a history set
  // aside in between would have the fresh history's row of that id go instead.
  auto history = TRY(dictation::account_history(state));
  auto deletion = history->delete_transcript(row);
  if (!deletion) return std::unexpected(error::AppError::from_db(deletion.error()));
  switch (deletion->match) {
    case storage::db::Database::RowMatch::Same:
      break;
    case storage::db::Database::RowMatch::Missing:
      return {};
    case storage::db::Database::RowMatch::Another:
      return std::unexpected(error::AppError::invalid(storage::models::NOT_IN_HISTORY));
  }
  // Under the folder of the history that held the row, whichever account is signed in by now.
  const auto& [audio_path, session_id, data_root] = deletion->deleted;
  // A retry of the row that waits or runs would only fail on the missing row later, and hold its
  // place in the line of retries until then.
  services::streaming_transcript::retry_line(app).withdraw({.data_root = data_root, .row = row},
                                                           storage::models::NOT_IN_HISTORY);

  // The row is gone either way: an audio file that cannot be removed must not also leave the
  // service's copy of the recording behind, so its failure is reported only at the end.
  std::optional<error::AppError> audio_failure;
  const auto failed = [&](const storage::recordings::RecordingError& error) {
    log::warn(LOG_TARGET, "failed to remove the audio of deleted transcript {}: {}", row.id,
              error.display());
    if (!audio_failure) audio_failure = error::AppError::io(error.display());
  };
  if (audio_path) {
    if (auto removed = storage::recordings::delete_audio_file(data_root, *audio_path); !removed) {
      failed(removed.error());
    }
  }
  if (session_id) {
    if (auto removed = storage::recordings::discard_recording_session(data_root, *session_id);
        !removed) {
      failed(removed.error());
    }
  }
  events::emit_logged(app, event_names::TRANSCRIPT_UPDATED);

  if (session_id) {
    if (auto hosted = delete_hosted_session(app, *history, *session_id); !hosted) return hosted;
  }
  if (audio_failure) return std::unexpected(*audio_failure);
  return {};
}

}  // namespace tarnwick::commands::stats
