// The single-file retry of a failed transcript and its requests with one session renewal each.

#include <filesystem>
#include <system_error>
#include <utility>

#include "auth/api/session_invalidation.h"
#include "auth/api/token_renewal.h"
#include "base/event_names.h"
#include "base/log.h"
#include "shell/events.h"
#include "storage/db.h"
#include "storage/recordings.h"
#include "text/snippets.h"
#include "text_steps/text_steps.h"

namespace tarnwick::text_steps {

namespace {

using error::AppError;
using providers::ProviderError;
using storage::models::TranscriptRecord;

// Compared with an error's whole display text, so a renewal failure counts as an expired session
// only when its message matches this text exactly.
constexpr std::string_view SESSION_EXPIRED = "Session expired. Please sign in again.";

bool is_session_expired(const AppError& error) { return error.display() == SESSION_EXPIRED; }

enum class RetryFailure { Session, Transcription };

// Puts the failure on the row for the history to show, and tells the pages.
void store_retry_error(shell::App& app, storage::db::Database& db,
                       const storage::models::TranscriptIdentity& row, std::string_view message,
                       RetryFailure failure) {
  // A failed write is only logged. The update event is emitted either way, and the caller still
  // returns the original error.
  if (auto stored = db.update_transcript_error(row, message); !stored) {
    if (failure == RetryFailure::Session) {
      log::error(LOG_TARGET, "failed to update auth error on retried transcript: {}",
                 stored.error().display());
    } else {
      log::error(LOG_TARGET, "failed to update error on retried transcript: {}",
                 stored.error().display());
    }
  }
  events::emit_logged(app, event_names::TRANSCRIPT_UPDATED);
}

}  // namespace

// Tries the transcription once. Only on an Unauthorized answer does it force a token renewal and
// try exactly once more, with a newly built provider bundle. The bundle that produced the
// transcript is returned with it so the clean-up uses the same one.
providers::ProviderResult<TranscribedAudio> TextSteps::transcribe_with_auth_retry(
    const std::filesystem::path& audio_path,
    std::optional<providers::TranscriptionPartContext> part) const {
  const providers::TranscriptionOptions options{.vocabulary = settings_.vocabulary,
                                                .language = settings_.spoken_language,
                                                .part = std::move(part),
                                                .stop = {}};
  auto bundle = provider_bundle();
  if (!bundle) return std::unexpected(bundle.error());
  auto first = bundle->transcription->transcribe(audio_path, options);
  if (first) return TranscribedAudio{.transcript = std::move(*first), .bundle = std::move(*bundle)};
  // Other failures are returned as they are, with no renewal.
  if (first.error().kind != ProviderError::Kind::Unauthorized) {
    return std::unexpected(first.error());
  }

  if (auto renewed = auth::api::force_refresh_tokens(*app_); !renewed) {
    // Any renewal failure is reported as Unauthorized carrying the renewal's message. Only the
    // expired-session message also invalidates and blocks dictation.
    if (is_session_expired(renewed.error())) invalidate_and_block_dictation();
    return std::unexpected(
        ProviderError{ProviderError::Kind::Unauthorized, renewed.error().display()});
  }
  auto fresh_bundle = provider_bundle();
  if (!fresh_bundle) return std::unexpected(fresh_bundle.error());
  auto second = fresh_bundle->transcription->transcribe(audio_path, options);
  if (!second) {
    if (second.error().kind == ProviderError::Kind::Unauthorized) {
      // An Unauthorized answer even after a successful renewal invalidates the session and blocks
      // dictation.
      invalidate_and_block_dictation();
    }
    return std::unexpected(second.error());
  }
  return TranscribedAudio{.transcript = std::move(*second), .bundle = std::move(*fresh_bundle)};
}

// Never fails. A failed clean-up, renewal or new bundle, or an empty clean-up through
// cleanup_result_or_fallback, yields the input text with no language.
providers::CleanupResult TextSteps::clean_with_auth_retry(
    const providers::ProviderBundle& bundle, std::string text,
    const providers::CleanupOptions& options) const {
  auto answer = bundle.cleanup->cleanup(text, options);
  if (!answer && answer.error().kind == ProviderError::Kind::Unauthorized) {
    if (auto renewed = auth::api::force_refresh_tokens(*app_); !renewed) {
      if (is_session_expired(renewed.error())) invalidate_and_block_dictation();
      log::warn(LOG_TARGET, "cleanup auth refresh failed ({}); falling back to the raw transcript",
                renewed.error().display());
      return {.text = std::move(text), .language = std::nullopt};
    }
    auto fresh_bundle = provider_bundle();
    if (!fresh_bundle) {
      log::warn(LOG_TARGET, "cleanup provider unavailable ({}); falling back to the raw transcript",
                fresh_bundle.error().message);
      return {.text = std::move(text), .language = std::nullopt};
    }
    // The second attempt uses the bundle built after the renewal. A second Unauthorized
    // invalidates the session and then falls back like any other failure.
    answer = fresh_bundle->cleanup->cleanup(text, options);
    if (!answer && answer.error().kind == ProviderError::Kind::Unauthorized) {
      invalidate_and_block_dictation();
    }
  }
  return cleanup_result_or_fallback(answer, std::move(text));
}

error::AppResult<TranscriptRecord> TextSteps::retry_transcript(
    const storage::models::TranscriptIdentity& row) const {
  auto seen = seen_transcript(row);
  if (!seen) return std::unexpected(std::move(seen).error());
  const TranscriptRecord record = std::move(*seen);
  // Only failed rows are retried. Any other status returns the stored record unchanged, so
  // repeating the call on a completed row changes nothing.
  if (record.status != "failed") return record;

  if (!record.audio_path)
    return std::unexpected(AppError::invalid("recording no longer available"));
  const std::filesystem::path audio = data_root_ / *record.audio_path;
  std::error_code missing;
  // exists returns false when it cannot check and puts the error in missing, so an unreadable path
  // is treated as a missing recording.
  if (!std::filesystem::exists(audio, missing)) {
    return std::unexpected(AppError::invalid("recording no longer available"));
  }

  // Tokens are checked before the upload, and a failure here is written to the row as a session
  // error.
  if (auto fresh = auth::api::ensure_fresh_tokens(*app_); !fresh) {
    if (is_session_expired(fresh.error())) invalidate_and_block_dictation();
    store_retry_error(*app_, *db_, row, fresh.error().display(), RetryFailure::Session);
    return std::unexpected(fresh.error());
  }
  auto transcribed = transcribe_with_auth_retry(audio, std::nullopt);
  if (!transcribed) {
    store_retry_error(*app_, *db_, row, transcribed.error().message, RetryFailure::Transcription);
    return std::unexpected(providers::error::to_app_error(transcribed.error()));
  }
  const auto& [transcript, bundle] = *transcribed;

  auto options = action_context(transcript.language).cleanup_options(record.duration_secs);
  // Snippets become placeholders in the raw transcript before the clean-up, and the clean-up is
  // told when any are present. A fallback also returns the placeholder text, so the restore below
  // is needed either way.
  const auto applied = text::snippets::apply_snippets(transcript.text, words_.cue, words_.snippets);
  options.has_snippet_placeholders = !applied.expected.empty();
  const auto cleaned = clean_with_auth_retry(bundle, applied.text, options);
  const std::string final_text = text::snippets::restore_snippets(cleaned.text, applied.expected);

  const bool same_language = settings_.output_language == "same";
  std::optional<std::string> language = transcript.language;
  // The clean-up's language is used only when the transcription gave none and no translation was
  // asked for.
  if (!language && same_language) language = cleaned.language;
  const auto translated =
      same_language ? storage::db::Translated::No : storage::db::Translated::Yes;

  // Checked with the write: a history set aside meanwhile may have given the id to another row.
  auto completed =
      db_->complete_failed_transcript(row, transcript.text, final_text, language, translated);
  if (!completed) {
    // Another retry of the same row may have completed it first: its result stands.
    auto current = db_->find_transcript(row);
    // The lookup must succeed and find the row. A row that is already complete is returned as this
    // retry's result. A vanished row gives NOT_IN_HISTORY, and anything else reports the write's
    // own error.
    if (current && *current && (*current)->status == "complete") return std::move(**current);
    if (current && !*current) {
      return std::unexpected(AppError::invalid(storage::models::NOT_IN_HISTORY));
    }
    return std::unexpected(AppError::from_db(completed.error()));
  }
  TranscriptRecord result = std::move(*completed);

  // A failed file deletion is only logged. A failed database clear is returned as an error, even
  // though the transcript is already complete by then.
  if (!settings_.keep_audio_recordings) {
    if (auto removed = storage::recordings::delete_audio_file(data_root_, *record.audio_path);
        !removed) {
      log::warn(LOG_TARGET, "failed to delete audio after retry: {}", removed.error().display());
    }
    if (auto cleared = db_->clear_transcript_audio(row.id); !cleared) {
      return std::unexpected(AppError::from_db(cleared.error()));
    }
    // The returned record is updated to match the cleared row.
    result.audio_path.reset();
    result.audio_saved = false;
  }
  events::emit_logged(*app_, event_names::TRANSCRIPT_UPDATED);
  return result;
}

}  // namespace tarnwick::text_steps
