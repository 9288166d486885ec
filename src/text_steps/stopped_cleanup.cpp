// The later AI clean-up of a recording that was stopped and saved without it.

#include "base/event_names.h"
#include "shell/events.h"
#include "storage/db.h"
#include "text_steps/text_steps.h"

namespace tarnwick::text_steps {

error::AppResult<storage::models::TranscriptRecord> TextSteps::clean_stopped_transcript(
    int64_t transcript_id) const {
  auto row = db_->get_transcript(transcript_id);
  if (!row) return std::unexpected(error::AppError::from_db(row.error()));
  if (!*row) return std::unexpected(error::AppError::invalid("transcript not found"));
  if ((*row)->status != "stopped" && (*row)->status != "stopped_inactive") return std::move(**row);

  auto final_text = assemble_streaming_cleanup(transcript_id);
  if (!final_text) return std::unexpected(final_text.error());
  auto saved = db_->save_stopped_cleanup(transcript_id, *final_text);
  if (!saved) return std::unexpected(error::AppError::from_db(saved.error()));
  events::emit_logged(*app_, event_names::TRANSCRIPT_UPDATED);
  return std::move(*saved);
}

}  // namespace tarnwick::text_steps
