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
#include "services/streaming_transcript/history_access.h"
#include "services/streaming_transcript/part_retry.h"
#include "services/streaming_transcript/retry_line.h"
#include "services/streaming_transcript/unnamed_recordings.h"
#include "shell/app.h"
#include "shell/service_line.h"
#include "storage/db.h"
#include "storage/settings.h"

namespace tarnwick::services::streaming_transcript {

namespace {

// How many queued deletions are sent at once, as many as the retries.
constexpr std::size_t DELETIONS_AT_ONCE = RETRIES_AT_ONCE;

// The deletions an earlier run left to send, in turns of the app's service line. A quit drops what
// is still queued: it waits for the next start, which finds it as this one did.
struct QueuedDeletions {
  explicit QueuedDeletions(shell::App& app)
      : queue(shell::service_line(app), DELETIONS_AT_ONCE, app.shutdown_token()) {}

  runtime::JobQueue queue;
};

runtime::JobQueue& deletions_queue(shell::App& app) {
  if (auto queued = app.try_state<QueuedDeletions>()) return queued->queue;
  (void)app.manage(std::make_shared<QueuedDeletions>(app));  // or a caller racing this one did
  return app.state<QueuedDeletions>().queue;
}

void send_queued_deletions(shell::App& app, storage::db::Database& db) {
  auto pending = db.pending_transcription_deletions();
  if (!pending) {
    log::warn(LOG_TARGET, "failed to list pending transcription deletions: {}",
              pending.error().display());
    return;
  }
  auto& queue = deletions_queue(app);
  for (auto& entry : *pending) {
    (void)queue.push([&app, entry = std::move(entry)](std::stop_token) {
      if (auto sent = discard_queued_session(app, entry.session_id, entry.user_email); !sent) {
        log::warn(LOG_TARGET, "pending hosted transcription deletion failed: {}", sent.error());
      }
    });
  }
}

// The transcript `id` as it stands now; none (and a warning) when the history cannot tell.
std::optional<RetryKey> as_it_stands(shell::App& app, int64_t id) {
  auto key = retry_key(app, id);
  if (!key) {
    log::warn(LOG_TARGET, "automatic transcription resume failed: {}", key.error());
    return std::nullopt;
  }
  return std::move(*key);
}

// Whether the transcript still waits as it did when it was queued: the same dictation under the
// same data root, and not finished (by a retry) or deleted meanwhile.
bool still_waiting(shell::App& app, const RetryKey& queued) {
  if (!still_names_it(app, queued)) return false;
  auto db = history_db(app, queued.data_root);
  if (!db) return false;
  auto unfinished = (*db)->unfinished_streaming_transcript_ids();
  return unfinished && std::ranges::find(*unfinished, queued.row.id) != unfinished->end();
}

RetryOutcome resume(shell::App& app, const storage::models::StoredAppSettings& settings,
                    const RetryKey& queued, std::stop_token stop) {
  const int64_t id = queued.row.id;
  if (stop.stop_requested()) {
    return retry_failure(std::string(TRANSCRIPTION_STOPPED));
  }
  // Taken before the check, so that no account change comes between the check and the resume.
  const auth::DictationScope scope(app);
  if (!still_waiting(app, queued)) {
    log::info(LOG_TARGET, "interrupted transcript {} no longer waits as it did; left as it is", id);
    return retry_failure(std::string(TRANSCRIPT_CHANGED));
  }
  auto& state = app.state<auth::AccountState>();
  auto resumed = retry_failed_parts(app, state, settings, queued.row, std::move(stop));
  if (!resumed) return retry_failure(std::move(resumed).error());
  return std::move(*resumed);
}

// A resume's outcome is only logged.
void log_resumed(int64_t id, const RetryOutcome& resumed) {
  if (resumed) return;
  const auto& why = resumed.error().display();
  if (why == NOTHING_RECORDED) {
    log::info(LOG_TARGET, "removed interrupted transcript {}: nothing was recorded", id);
  } else if (why == TRANSCRIPTION_STOPPED) {
    log::debug(LOG_TARGET, "left interrupted transcript {} to the next start: the app is quitting",
               id);
  } else if (why != TRANSCRIPT_CHANGED) {
    log::warn(LOG_TARGET, "automatic transcription resume failed: {}", why);
  }
}

void spawn_resume(shell::App& app, const storage::models::StoredAppSettings& settings, int64_t id) {
  auto queued = as_it_stands(app, id);
  if (!queued) return;
  retry_line(app).ask(
      *queued, Asker::App,
      [&app, settings, queued = *queued](std::stop_token stop) {
        return resume(app, settings, queued, std::move(stop));
      },
      [id](const RetryOutcome& resumed) { log_resumed(id, resumed); });
}

// Whether a dictation, a retry or a resume works on the recording session's folder now.
RecordingInUse in_use_by_work(shell::App& app) {
  return [in_use = app.state<auth::AccountState>().recordings_in_use](std::string_view id) {
    return in_use->in_use(id);
  };
}

}  // namespace

void resume_interrupted(shell::App& app) {
  const auto data_root = auth::session::active_data_root(app);
  auto db = app.state<auth::AccountState>().db_under(data_root);
  if (!db) return;
  const auto settings = storage::settings::load_settings(app);

  send_queued_deletions(app, *db);
  // Before the marking: the rows made here are resumed with the other interrupted ones.
  (void)adopt_unnamed_recordings(*db, data_root, in_use_by_work(app));

  if (auto marked = db->mark_streaming_transcripts_interrupted(); !marked) {
    log::warn(LOG_TARGET, "failed to mark interrupted transcriptions: {}",
              marked.error().display());
    return;
  }
  auto ids = db->unfinished_streaming_transcript_ids();
  if (!ids) {
    log::warn(LOG_TARGET, "failed to list interrupted transcriptions: {}", ids.error().display());
    return;
  }
  for (const int64_t id : *ids) spawn_resume(app, settings, id);
}

void resume_after_set_asides(shell::App& app, storage::db::Database& db) {
  db.on_set_aside([&app](const storage::db::Database::SetAside&) {
    // A dictation running now carries its own recording into the fresh history: the take-up
    // leaves every folder in use alone, each looked at as it comes. Only while the history is
    // the signed-in account's: another account's recordings are no business of this one.
    (void)app.runtime().spawn([&app] {
      const auto data_root = auth::session::active_data_root(app);
      auto db = app.state<auth::AccountState>().db_under(data_root);
      if (!db) return;
      const auto settings = storage::settings::load_settings(app);
      for (const int64_t id : adopt_unnamed_recordings(*db, data_root, in_use_by_work(app))) {
        spawn_resume(app, settings, id);
      }
    });
  });
}

}  // namespace tarnwick::services::streaming_transcript
