// The end of a streaming dictation: its final text assembled from the cleaned sections, then
// stored with its statistics, and its recording kept or removed.

#include <set>

#include "audio/recorder/session_files.h"
#include "base/event_names.h"
#include "base/log.h"
#include "base/try.h"
#include "shell/events.h"
#include "storage/db.h"
#include "storage/recordings.h"
#include "text/unicode.h"
#include "text_steps/text_steps.h"

namespace tarnwick::text_steps {

namespace {

using error::AppError;
using error::AppResult;
using storage::models::TranscriptCleanupSection;

template <typename T>
AppResult<T> stored(storage::db::DbResult<T> result) {
  if (!result) return std::unexpected(AppError::from_db(result.error()));
  return std::move(*result);
}

inline AppResult<void> stored(storage::db::DbResult<void> result) {
  if (!result) return std::unexpected(AppError::from_db(result.error()));
  return {};
}

// The section's text for the final text: its cleaned text, cleaned now when the background
// clean-up did not get to it, or its raw text when that clean-up fails. Only a database failure
// is an error.
AppResult<std::string> section_text(const TextSteps& service, int64_t transcript_id,
                                    const TranscriptCleanupSection& section) {
  if (section.cleaned_text) return *section.cleaned_text;
  // Results are stored only on a claimed section.
  TRY_VOID(stored(service.db()->claim_cleanup_section(transcript_id, section.sequence)));
  auto cleaned =
      service.clean_streaming_section(section.raw_text, section.language, section.duration_secs);
  if (cleaned) {
    TRY_VOID(stored(service.db()->complete_cleanup_pair(transcript_id, section.sequence,
                                                        cleaned->text, cleaned->language)));
    return std::move(cleaned->text);
  }
  const auto& reason = cleaned.error().display();
  log::warn(LOG_TARGET, "final cleanup section {} failed ({}); keeping its raw text",
            section.sequence, reason);
  TRY_VOID(stored(service.db()->fail_cleanup_pair(transcript_id, section.sequence, reason)));
  return section.raw_text;
}

}  // namespace

// The folder's audio that the transcript's text does not hold yet.
AppResult<audio::recorder::UntranscribedAudio> TextSteps::untranscribed_audio(
    int64_t transcript_id, const std::filesystem::path& folder) const {
  std::set<int32_t> sequences;
  for (const auto& part : TRY(stored(db_->list_transcript_parts(transcript_id)))) {
    sequences.insert(part.sequence);
  }
  return audio::recorder::untranscribed_audio(folder, sequences);
}

// A segment file the transcript never got that a recovery takes up (a partial or a failed one,
// a segment that is no part yet) holds audio its text lacks: finishing now would file the
// dictation without it.
AppResult<storage::models::TranscriptRecord> TextSteps::hold_untranscribed_files(
    int64_t transcript_id, std::string_view session_id,
    const audio::recorder::UntranscribedAudio& audio) const {
  log::warn(LOG_TARGET, "holding transcript {}: {} segment file(s) were not transcribed",
            transcript_id, audio.waiting.size());
  auto files = audio.waiting;
  files.insert(files.end(), audio.kept.begin(), audio.kept.end());
  TRY_VOID(stored(db_->set_streaming_transcript_audio(
      transcript_id, storage::recordings::session_audio_path(session_id))));
  auto held = TRY(stored(db_->hold_streaming_transcript(
      transcript_id, storage::recordings::missing_audio_error(
                         storage::recordings::UNTRANSCRIBED_AUDIO_MESSAGE, files))));
  events::emit_logged(*app_, event_names::TRANSCRIPT_UPDATED);
  return held;
}

AppResult<std::string> TextSteps::assemble_streaming_cleanup(int64_t transcript_id) const {
  const auto sections = TRY(stored(db_->streaming_cleanup_sections(transcript_id)));
  std::string final_text;
  // One section after the other: each may send a request, and the order is the text's.
  for (const auto& section : sections) {
    const auto text = TRY(section_text(*this, transcript_id, section));
    const auto trimmed = text::unicode::trim(text);
    if (trimmed.empty()) continue;
    if (!final_text.empty()) final_text += ' ';
    final_text += trimmed;
  }
  return final_text;
}

AppResult<storage::models::TranscriptRecord> TextSteps::finalize_streaming_transcript(
    storage::models::TranscriptRecord record) const {
  if (record.status != "cleaning") return record;

  const auto final_text = TRY(assemble_streaming_cleanup(record.id));
  const auto session_id = TRY(stored(db_->streaming_session_id(record.id)));
  if (!session_id) return std::unexpected(AppError::storage("recording session is unavailable"));
  const auto folder = storage::recordings::recording_session_dir(data_root_, *session_id);
  const auto untranscribed = TRY(untranscribed_audio(record.id, folder));
  if (!untranscribed.waiting.empty()) {
    return hold_untranscribed_files(record.id, *session_id, untranscribed);
  }
  const bool skipped_silence = TRY(stored(db_->streaming_transcript_has_skipped_audio(record.id)));
  // Audio skipped as silence was never transcribed, and a file no recovery takes stays in the
  // folder: the recording is all there is of either. A recording with a segment gone stays with
  // the row that names it, as the rest of what was recorded.
  const bool keep_recording =
      settings_.keep_audio_recordings || skipped_silence || !untranscribed.kept.empty();
  if (keep_recording) {
    TRY_VOID(stored(db_->set_streaming_transcript_audio(
        record.id, storage::recordings::session_audio_path(*session_id))));
  }
  const auto translated = settings_.output_language == "same" ? storage::db::Translated::No
                                                              : storage::db::Translated::Yes;
  auto finalized = TRY(stored(db_->finalize_streaming_transcript_text(
      record.id, final_text, translated, settings_.transcript_retention_days, data_root_)));
  // Should this history be set aside later, the kept folder must not be taken for a dictation
  // still waiting for its text and sent again.
  if (auto marked = storage::recordings::mark_text_stored(folder); !marked) {
    log::warn(LOG_TARGET, "failed to mark recording session {} as transcribed: {}", *session_id,
              marked.error().display());
  }
  if (!untranscribed.kept.empty()) {
    // The text is complete without them; the row says which files it left in the folder, or
    // found gone, and why.
    TRY_VOID(stored(db_->update_transcript_error(
        record.id, storage::recordings::missing_audio_error(
                       storage::recordings::UNRECOVERED_AUDIO_MESSAGE, untranscribed.kept))));
    if (auto named = TRY(stored(db_->get_transcript(record.id)))) finalized = std::move(*named);
  }
  if (!keep_recording) {
    if (auto removed = storage::recordings::delete_audio_file(data_root_, folder); !removed) {
      log::warn(LOG_TARGET, "failed to remove completed recording session: {}",
                removed.error().display());
    }
  }
  events::emit_logged(*app_, event_names::TRANSCRIPT_UPDATED);
  return finalized;
}

}  // namespace tarnwick::text_steps
