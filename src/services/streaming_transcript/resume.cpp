#include "services/streaming_transcript/resume.h"

#include <algorithm>
#include <cstddef>
#include <filesystem>
#include <memory>
#include <optional>
#include <stop_token>
#include <string>
#include <utility>

#include "auth/account_state.h"
#include "auth/session.h"
#include "base/log.h"
#include "runtime/job_queue.h"
#include "services/streaming_transcript.h"
#include "services/streaming_transcript/part_retry.h"
#include "services/streaming_transcript/unnamed_recordings.h"
#include "shell/app.h"
#include "storage/db.h"
#include "storage/settings.h"

namespace tarnwick::services::streaming_transcript {

namespace {

// How many queued deletions are sent at once, as for the resumes.
constexpr std::size_t DELETIONS_AT_ONCE = 2;

// What an earlier run left to finish. A quit drops what is still queued and stops the running
// resumes where they stand: all of it waits for the next start, which finds it as this one did.
struct CatchUpQueues {
  explicit CatchUpQueues(shell::App& app)
      : deletions(app.runtime(), DELETIONS_AT_ONCE, app.shutdown_token()),
        resumes(app.runtime(), RESUMES_AT_ONCE, app.shutdown_token()) {}

  runtime::JobQueue deletions;
  runtime::JobQueue resumes;
};

CatchUpQueues& catch_up_queues(shell::App& app) {
  if (auto queues = app.try_state<CatchUpQueues>()) return *queues;
  (void)app.manage(std::make_shared<CatchUpQueues>(app));  // or a caller racing this one did
  return app.state<CatchUpQueues>();
}

void send_queued_deletions(shell::App& app, storage::db::Database& db) {
  auto pending = db.pending_transcription_deletions();
  if (!pending) {
    log::warn(LOG_TARGET, "failed to list pending transcription deletions: {}",
              pending.error().display());
    return;
  }
  auto& queue = catch_up_queues(app).deletions;
  for (auto& entry : *pending) {
    (void)queue.push([&app, entry = std::move(entry)](std::stop_token) {
      if (auto sent = discard_queued_session(app, entry.session_id, entry.user_email); !sent) {
        log::warn(LOG_TARGET, "pending hosted transcription deletion failed: {}", sent.error());
      }
    });
  }
}

// A transcript id as it was queued: by its turn an account change or a set-aside may have made it
// the id of another history's row. The recording session names the dictation in any history, and
// the data root tells whose recordings the resume would read.
struct QueuedResume {
  int64_t transcript_id = 0;
  std::optional<std::string> session_id;
  std::filesystem::path data_root;

  bool operator==(const QueuedResume&) const = default;
};

std::optional<QueuedResume> as_it_stands(shell::App& app, int64_t id) {
  auto session_id = app.state<auth::AccountState>().db->streaming_session_id(id);
  if (!session_id) {
    log::warn(LOG_TARGET, "automatic transcription resume failed: {}",
              session_id.error().display());
    return std::nullopt;
  }
  return QueuedResume{.transcript_id = id,
                      .session_id = std::move(*session_id),
                      .data_root = auth::session::active_data_root(app)};
}

// Whether the transcript still waits as it did when it was queued: the same dictation under the
// same data root, and not finished (by a retry) or deleted meanwhile.
bool still_waiting(shell::App& app, const QueuedResume& queued) {
  if (as_it_stands(app, queued.transcript_id) != queued) return false;
  auto unfinished = app.state<auth::AccountState>().db->unfinished_streaming_transcript_ids();
  return unfinished && std::ranges::find(*unfinished, queued.transcript_id) != unfinished->end();
}

void resume(shell::App& app, const storage::models::StoredAppSettings& settings,
            const QueuedResume& queued, std::stop_token stop) {
  if (stop.stop_requested()) return;
  const int64_t id = queued.transcript_id;
  // Taken before the check, so that no account change comes between the check and the resume.
  const auth::DictationScope scope(app);
  if (!still_waiting(app, queued)) {
    log::info(LOG_TARGET, "interrupted transcript {} no longer waits as it did; left as it is", id);
    return;
  }
  auto& state = app.state<auth::AccountState>();
  auto resumed = retry_failed_parts(app, state, settings,
                                    {.id = id, .session_id = queued.session_id}, std::move(stop));
  if (!resumed && resumed.error() == NOTHING_RECORDED) {
    log::info(LOG_TARGET, "removed interrupted transcript {}: nothing was recorded", id);
  } else if (!resumed && resumed.error() == TRANSCRIPTION_STOPPED) {
    log::info(LOG_TARGET, "left interrupted transcript {} to the next start: the app is quitting",
              id);
  } else if (!resumed) {
    log::warn(LOG_TARGET, "automatic transcription resume failed: {}", resumed.error());
  }
}

void spawn_resume(shell::App& app, const storage::models::StoredAppSettings& settings, int64_t id) {
  auto queued = as_it_stands(app, id);
  if (!queued) return;
  (void)catch_up_queues(app).resumes.push(
      [&app, settings, queued = std::move(*queued)](std::stop_token stop) {
        resume(app, settings, queued, std::move(stop));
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
