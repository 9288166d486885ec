/*
 * Transcribes one recorded part of a recording session and records each attempt's outcome on its
 * history row. `process_segment` runs up to UPLOAD_ATTEMPTS attempts: it marks the part
 * processing, then either stores the text and cleans up the part's pair, or marks the part failed
 * and waits before the next attempt. `attempt_transcription` refreshes tokens, sends through
 * `send`, and after an Unauthorized answer forces one renewal and resends once. A stop from the
 * owner or from the app's shutdown ends the loop and leaves the row as it stands.
 */
#include <utility>

#include "auth/api/http_errors.h"
#include "auth/api/token_renewal.h"
#include "base/try.h"
#include "runtime/either_stop.h"
#include "services/streaming_transcript/history_access.h"
#include "services/streaming_transcript/segment_upload.h"
#include "shell/app.h"
#include "text_steps/text_steps.h"

namespace tarnwick::services::streaming_transcript {

namespace {

using providers::Transcript;
using providers::error::ProviderErrorKind;
using AttemptResult = std::expected<Transcript, std::string>;

providers::TranscriptionOptions options_for(const UploadSession& session, const PartUpload& part,
                                            std::stop_token stop) {
  return providers::TranscriptionOptions{
      .vocabulary = session.settings.vocabulary,
      .language = session.settings.spoken_language,
      .part = providers::TranscriptionPartContext{session.session_id, part.sequence, part.checksum},
      .stop = std::move(stop)};
}

// Looks up the provider bundle on every call; a bundle error is passed up unchanged as this call's
// error.
providers::ProviderResult<Transcript> send(const text_steps::TextSteps& service,
                                           const UploadSession& session, const PartUpload& part,
                                           std::stop_token stop) {
  auto bundle = service.provider_bundle();
  if (!bundle) return std::unexpected(std::move(bundle.error()));
  return bundle->transcription->transcribe(part.audio_path, options_for(session, part, stop));
}

// One attempt: a fresh session, the request, and after a 401 one forced renewal and one resend.
AttemptResult attempt_transcription(shell::App& app, const text_steps::TextSteps& service,
                                    const UploadSession& session, const PartUpload& part,
                                    const std::stop_token& stop) {
  if (auto fresh = auth::api::ensure_fresh_tokens(app); !fresh) {
    return std::unexpected(fresh.error().display());
  }
  auto first = send(service, session, part, stop);
  if (first) return std::move(*first);
  // Any error other than Unauthorized fails the attempt without a renewal.
  if (first.error().kind != ProviderErrorKind::Unauthorized) {
    return std::unexpected(std::move(first.error().message));
  }

  if (auto renewed = auth::api::force_refresh_tokens(app); !renewed) {
    // Only an expired session blocks dictation; any other renewal failure fails just this attempt.
    if (renewed.error().display() == auth::api::SESSION_EXPIRED_MESSAGE) {
      service.invalidate_and_block_dictation();
    }
    return std::unexpected(renewed.error().display());
  }
  auto second = send(service, session, part, stop);
  if (second) return std::move(*second);
  // A second 401 straight after a successful forced renewal is taken as a dead session, so
  // dictation is blocked.
  if (second.error().kind == ProviderErrorKind::Unauthorized) {
    service.invalidate_and_block_dictation();
  }
  return std::unexpected(std::move(second.error().message));
}

}  // namespace

std::expected<void, std::string> process_segment(shell::App& app, const UploadSession& session,
                                                 const PartUpload& part,
                                                 std::stop_token owner_stop) {
  // A quit stops the request and the waits between attempts as well: the part is left where it
  // stands, and the next start takes it up again.
  const runtime::EitherStop stopping(std::move(owner_stop), app.shutdown_token());
  // Requested as soon as either the owner's token or the app's shutdown token is.
  const std::stop_token stop = stopping.token();
  auto db = TRY(history_db(app, session.data_root));
  const int64_t transcript_id = session.transcript_id;
  // Attempt n waits UPLOAD_RETRY_WAITS[n] before the next one, and the last attempt does not wait.
  // With 3 attempts, for example, waits [0] and [1] are used, so the table needs at least
  // UPLOAD_ATTEMPTS - 1 entries.
  for (int attempt = 0; attempt < UPLOAD_ATTEMPTS; ++attempt) {
    if (stop.stop_requested()) return {};
    // Set again on each attempt, so a row marked failed by the previous attempt shows processing
    // while the resend runs.
    TRY_VOID(as_text(db->mark_transcript_part_processing(transcript_id, part.sequence)));

    const text_steps::TextSteps service(app, db, session.settings, session.data_root);
    auto transcript = attempt_transcription(app, service, session, part, stop);
    // An aborted upload leaves its part as it stands: the session that aborted it owns the row.
    if (stop.stop_requested()) return {};

    if (transcript) {
      // The text is stored before the pair is cleaned up. A clean-up failure then returns an
      // error, but the part already counts as complete.
      TRY_VOID(as_text(db->complete_transcript_part(transcript_id, part.sequence, transcript->text,
                                                    transcript->language)));
      TRY_VOID(cleanup_ready_pair(app, session, part.sequence));
      broadcast_transcript_updated(app);
      return {};
    }
    // Each failed attempt is written at once, so the history shows the error while the next wait
    // runs.
    TRY_VOID(as_text(db->fail_transcript_part(transcript_id, part.sequence, transcript.error())));
    broadcast_transcript_updated(app);
    // A false return from the wait is taken as a stop: the task ends with the part left failed.
    if (attempt + 1 < UPLOAD_ATTEMPTS &&
        !app.clock().sleep_for(UPLOAD_RETRY_WAITS[attempt], stop)) {
      return {};
    }
  }
  // Every attempt failed: the part stays "failed" for a later retry; that is not the task's error.
  return {};
}

}  // namespace tarnwick::services::streaming_transcript
