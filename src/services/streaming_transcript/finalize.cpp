/*
 * Runs the text steps' final step on a finished streaming transcript and tells the pages of the
 * change when that step succeeds.
 */
#include "services/streaming_transcript/finalize.h"

#include <utility>

#include "services/streaming_transcript/history_access.h"
#include "text_steps/text_steps.h"

namespace tarnwick::services::streaming_transcript {

StreamingResult finalize_finished_transcript(shell::App& app,
                                             std::shared_ptr<storage::db::Database> db,
                                             const UploadSession& session,
                                             storage::models::TranscriptRecord finished) {
  // The database handle is moved into the service, so `db` is not used after this line.
  const text_steps::TextSteps service(app, std::move(db), session.settings, session.data_root);
  auto finalized = service.finalize_streaming_transcript(std::move(finished));
  // On failure the step's display text is returned and no update event is sent.
  if (!finalized) return std::unexpected(finalized.error().display());
  broadcast_transcript_updated(app);
  return std::move(*finalized);
}

}  // namespace tarnwick::services::streaming_transcript
