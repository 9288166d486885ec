#include "services/streaming_transcript/resume.h"

#include <utility>

#include "auth/account_state.h"
#include "base/log.h"
#include "services/streaming_transcript.h"
#include "services/streaming_transcript/part_retry.h"
#include "shell/app.h"
#include "storage/db.h"
#include "storage/settings.h"

namespace tarnwick::services::streaming_transcript {

namespace {

void send_queued_deletions(shell::App& app, storage::db::Database& db) {
  auto pending = db.pending_transcription_deletions();
  if (!pending) {
    log::warn(LOG_TARGET, "failed to list pending transcription deletions: {}",
              pending.error().display());
    return;
  }
  for (auto& entry : *pending) {
    (void)app.runtime().spawn([&app, entry = std::move(entry)] {
      if (auto sent = discard_queued_session(app, entry.session_id, entry.user_email); !sent) {
        log::warn(LOG_TARGET, "pending hosted transcription deletion failed: {}", sent.error());
      }
    });
  }
}

}  // namespace

void resume_interrupted(shell::App& app) {
  auto& state = app.state<auth::AccountState>();
  const auto settings = storage::settings::load_settings(app);

  send_queued_deletions(app, *state.db);

  if (auto marked = state.db->mark_streaming_transcripts_interrupted(); !marked) {
    log::warn(LOG_TARGET, "failed to mark interrupted transcriptions: {}",
              marked.error().display());
    return;
  }
  auto ids = state.db->unfinished_streaming_transcript_ids();
  if (!ids) {
    log::warn(LOG_TARGET, "failed to list interrupted transcriptions: {}", ids.error().display());
    return;
  }
  for (const int64_t id : *ids) {
    (void)app.runtime().spawn([&app, settings, id] {
      auto& state = app.state<auth::AccountState>();
      auto resumed = retry_failed_parts(app, state, settings, id);
      if (!resumed && resumed.error() == NOTHING_RECORDED) {
        log::info(LOG_TARGET, "removed interrupted transcript {}: nothing was recorded", id);
      } else if (!resumed) {
        log::warn(LOG_TARGET, "automatic transcription resume failed: {}", resumed.error());
      }
    });
  }
}

}  // namespace tarnwick::services::streaming_transcript
