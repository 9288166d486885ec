/*
 * Cleans one pair of streaming sections of a transcript in the background. It claims the pair in
 * the history, runs the text clean-up on the pair's raw text and records the result as completed
 * or failed. A transcript whose status starts with "stopped" is skipped.
 */
#include "base/log.h"
#include "base/try.h"
#include "services/streaming_transcript.h"
#include "services/streaming_transcript/history_access.h"
#include "services/streaming_transcript/segment_upload.h"
#include "text/unicode.h"
#include "text_steps/text_steps.h"

namespace tarnwick::services::streaming_transcript {

std::expected<void, std::string> cleanup_ready_pair(shell::App& app, const UploadSession& session,
                                                    int32_t sequence) {
  auto db = TRY(history_db(app, session.data_root));
  const int64_t transcript_id = session.transcript_id;
  // A stopped transcript is kept as it stands until the user asks for its clean-up.
  auto transcript = TRY(as_text(db->get_transcript(transcript_id)));
  if (transcript && transcript->status.starts_with("stopped")) return {};

  // Setting the lowest bit maps both sequences of a pair to one odd number: 4 and 5 both give pair
  // 5.
  const int32_t pair = sequence | 1;
  auto section = TRY(as_text(db->claim_cleanup_pair(transcript_id, pair)));
  // When the claim yields no section there is nothing to clean, and the call succeeds.
  if (!section) return {};
  // A whitespace-only section completes with empty text and its language, without calling the
  // clean-up service.
  if (text::unicode::trim(section->raw_text).empty()) {
    return as_text(db->complete_cleanup_pair(transcript_id, pair, "", section->language));
  }

  const text_steps::TextSteps service(app, db, session.settings, session.data_root);
  auto cleaned = service.clean_streaming_section(std::move(section->raw_text), section->language,
                                                 section->duration_secs);
  if (cleaned) {
    return as_text(
        db->complete_cleanup_pair(transcript_id, pair, cleaned->text, cleaned->language));
  }
  // The pair keeps its raw text; the final assembly tries it once more.
  log::warn(LOG_TARGET, "background cleanup for transcript {} pair {} failed: {}", transcript_id,
            pair, cleaned.error().display());
  // The same error text is logged and stored on the pair.
  return as_text(db->fail_cleanup_pair(transcript_id, pair, cleaned.error().display()));
}

}  // namespace tarnwick::services::streaming_transcript
