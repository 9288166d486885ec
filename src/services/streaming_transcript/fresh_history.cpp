// A dictation whose history was set aside as damaged while it ran goes on in the fresh history.

#include <algorithm>
#include <memory>
#include <utility>

#include "base/log.h"
#include "base/try.h"
#include "services/streaming_transcript.h"
#include "services/streaming_transcript/history_access.h"
#include "services/streaming_transcript/part_retry.h"
#include "services/streaming_transcript/segment_upload.h"
#include "services/streaming_transcript/unnamed_recordings.h"
#include "storage/data_root.h"
#include "storage/db.h"
#include "storage/recordings.h"

namespace tarnwick::services::streaming_transcript {

bool lost_with_set_aside_history(shell::App& app, const StreamingTranscriptHandle& handle,
                                 uint64_t set_asides_seen) {
  auto db = history_db(app, handle.data_root());
  if (!db || (*db)->set_aside_count() == set_asides_seen) return false;
  // The row may have been made in the fresh history after all; ids start again there, so only the
  // session id tells the dictation's own row from another. A history that cannot say is not taken
  // for one that lost the row: a second row would send the recording twice.
  auto named = (*db)->named_recording_sessions();
  return named && std::ranges::none_of(*named, [&](const auto& session) {
           return session.session_id == handle.session_id();
         });
}

StreamingResult carry_into_fresh_history(shell::App& app, const StreamingTranscriptHandle& handle,
                                         uint64_t& set_asides_seen) {
  auto db = TRY(history_db(app, handle.data_root()));
  set_asides_seen = db->set_aside_count();
  TRY_VOID(storage::data_root::require_usable(handle.data_root()));
  // Each carry sends the recording again; counted in its folder with the take-ups of folders no
  // row names, one bound holds for both.
  const auto folder =
      storage::recordings::recording_session_dir(handle.data_root(), handle.session_id());
  const auto claimed = storage::recordings::claim_take_up(folder);
  if (!claimed) return std::unexpected(claimed.error().display());
  if (!*claimed) {
    keep_recording_unsent(*db, handle.session_id(), folder);
    broadcast_transcript_updated(app);
    return std::unexpected(taken_up_too_often_error());
  }
  log::warn(LOG_TARGET,
            "the history was set aside while dictation {} ran; transcribing its recording into "
            "the fresh history",
            handle.session_id());
  // Only the recording survived the set-aside: the row starts again from it, under the same
  // session id, so that the next start finds it when it cannot be finished now.
  auto created = TRY(as_text(db->create_streaming_transcript(handle.session_id())));
  broadcast_transcript_updated(app);
  auto session = std::make_shared<const UploadSession>(UploadSession{
      .settings = handle.settings(),
      .data_root = handle.data_root(),
      .session_id = handle.session_id(),
      .transcript_id = created.id,
  });
  auto finished = TRY(transcribe_recording(app, *db, session));
  // As at the end of a live dictation.
  if (finished.status == "no_speech") return keep_silent_recording(app, *db, *session);
  return finished;
}

}  // namespace tarnwick::services::streaming_transcript
