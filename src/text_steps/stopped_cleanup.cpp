// The later AI clean-up of a recording that was stopped and saved without it.

#include <utility>

#include "base/event_names.h"
#include "shell/events.h"
#include "storage/db.h"
#include "text_steps/text_steps.h"

namespace tarnwick::text_steps {

error::AppResult<storage::models::TranscriptRecord> TextSteps::clean_stopped_transcript(
    const storage::models::TranscriptIdentity& row) const {
  auto record = seen_transcript(row);
  if (!record) return std::unexpected(std::move(record).error());
  if (record->status != "stopped" && record->status != "stopped_inactive") return record;

  auto final_text = assemble_streaming_cleanup(row.id);
  if (!final_text) return std::unexpected(final_text.error());
  // Checked with the write: a history set aside meanwhile may have given the id to another row.
  auto saved = db_->save_stopped_cleanup(row, *final_text);
  if (!saved) return std::unexpected(error::AppError::from_db(saved.error()));
  if (!*saved) return std::unexpected(error::AppError::invalid(storage::models::NOT_IN_HISTORY));
  events::emit_logged(*app_, event_names::TRANSCRIPT_UPDATED);
  return std::move(**saved);
}

}  // namespace tarnwick::text_steps
