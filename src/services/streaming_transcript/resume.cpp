#include "services/streaming_transcript/resume.h"

#include <utility>

#include "auth/account_state.h"
#include "auth/session.h"
#include "base/log.h"
#include "services/streaming_transcript.h"
#include "services/streaming_transcript/part_retry.h"
#include "services/streaming_transcript/unnamed_recordings.h"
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

void spawn_resume(shell::App& app, const storage::models::StoredAppSettings& settings, int64_t id) {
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

// Whether a dictation, a retry or a resume works on the recording session's folder now.
RecordingInUse in_use_by_work(shell::App& app) {
  return [in_use = app.state<auth::AccountState>().recordings_in_use](std::string_view id) {
    return in_use->in_use(id);
  };
}

}  // namespace

void resume_interrupted(shell::App& app) {
  auto& state = app.state<auth::AccountState>();
  const auto settings = storage::settings::load_settings(app);

  send_queued_deletions(app, *state.db);
  // Before the marking: the rows made here are resumed with the other interrupted ones.
  (void)adopt_unnamed_recordings(*state.db, auth::session::active_data_root(app),
                                 in_use_by_work(app));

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
  for (const int64_t id : *ids) spawn_resume(app, settings, id);
}

void resume_after_set_asides(shell::App& app) {
  app.state<auth::AccountState>().db->on_set_aside([&app](const storage::db::Database::SetAside&) {
    // A dictation running now carries its own recording into the fresh history: the take-up
    // leaves every folder in use alone, each looked at as it comes.
    (void)app.runtime().spawn([&app] {
      auto& state = app.state<auth::AccountState>();
      const auto settings = storage::settings::load_settings(app);
      for (const int64_t id : adopt_unnamed_recordings(
               *state.db, auth::session::active_data_root(app), in_use_by_work(app))) {
        spawn_resume(app, settings, id);
      }
    });
  });
}

}  // namespace tarnwick::services::streaming_transcript
