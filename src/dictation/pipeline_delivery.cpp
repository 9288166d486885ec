// The pipeline after stop: from the transcription session's one result to the pasted text, the
// review panel and Idle.

#include <filesystem>
#include <string>
#include <utility>

#include "auth/session.h"
#include "base/event_names.h"
#include "base/log.h"
#include "dictation/app_state.h"
#include "dictation/backends.h"
#include "dictation/pipeline.h"
#include "dictation/review_payload.h"
#include "dictation/service.h"
#include "dictation/state.h"
#include "panels/panels.h"
#include "shell/app.h"
#include "shell/events.h"
#include "storage/recordings.h"
#include "storage/settings.h"

namespace tarnwick::dictation::pipeline {

namespace {

using dictation::Delivery;
using dictation::PasteOutcome;
using state::DictationEvent;
using state::DictationPhase;

constexpr const char* STOPPED_UNEXPECTEDLY = "Transcription stopped unexpectedly";
// How often one dictation is carried into a fresh history: damage found again and again is no
// longer chance, and each carry sends the recording once more.
constexpr int MAX_CARRIES = 3;
constexpr const char* ACCESSIBILITY_REQUIRED =
    "Accessibility permission required. Text copied to clipboard.";

// The finished transcript of the session's result, or the text to show instead.
std::expected<storage::models::TranscriptRecord, std::string> finished_transcript(
    std::optional<services::streaming_transcript::StreamingResult> result) {
  if (!result) return std::unexpected(std::string(STOPPED_UNEXPECTEDLY));
  if (!*result) return std::unexpected(std::move(*result).error());
  auto& record = **result;
  if (record.status == "complete") return std::move(record);
  // The record stays as it is: the recording and every finished part wait for a retry.
  if (record.status == "no_speech") return std::unexpected(std::string(NO_SPEECH));
  // A file that could not be recovered, or is gone, waits for no connection: the row says which
  // and why.
  namespace recordings = storage::recordings;
  if (record.error && (record.error->starts_with(recordings::UNRECOVERED_AUDIO_MESSAGE) ||
                       record.error->starts_with(recordings::MISSING_AUDIO_MESSAGE))) {
    return std::unexpected(std::move(*record.error));
  }
  return std::unexpected(std::string(WAITING_FOR_CONNECTION));
}

// The last text step of the session's result, under the settings and the account the session
// began with: a transcript left "cleaning" gets its final text while the dictation shows Cleaning.
// The pages are told of the finished row.
std::optional<services::streaming_transcript::StreamingResult> finish(
    shell::App& app, const services::streaming_transcript::StreamingTranscriptHandle& handle,
    std::optional<services::streaming_transcript::StreamingResult> result) {
  if (!result || !*result) return result;
  auto history = account_history(app.state<tarnwick::dictation::AppState>(), handle.data_root());
  if (!history) return std::unexpected(history.error().display());
  const dictation::DictationService service(app, std::move(*history), handle.settings(),
                                            handle.data_root());
  auto finalized = service.finalize_streaming_transcript(std::move(**result));
  if (!finalized) return std::unexpected(finalized.error().display());
  events::emit_logged(app, event_names::TRANSCRIPT_UPDATED);
  return std::move(*finalized);
}

// Whether the result holds the dictation's final text, stored: its recording may be gone already
// (recordings not kept), and the text is delivered from here whatever became of its history.
bool text_stored(const std::optional<services::streaming_transcript::StreamingResult>& result) {
  return result && *result && (*result)->status == "complete";
}

// The session's result, finished; when the history was set aside as damaged before the text was
// stored, the dictation goes on into the fresh one from its recording, which the set-aside left
// where it was, as often as that happens again, up to MAX_CARRIES times. The user is told of each
// set-aside by the history itself.
std::optional<services::streaming_transcript::StreamingResult> carried_through_set_asides(
    shell::App& app, services::streaming_transcript::StreamingTranscriptHandle& handle) {
  auto result = finish(app, handle, handle.wait_result());
  uint64_t set_asides_seen = handle.history_set_asides();
  for (int carried = 0;
       !text_stored(result) &&
       services::streaming_transcript::lost_with_set_aside_history(app, handle, set_asides_seen);
       ++carried) {
    if (carried == MAX_CARRIES) {
      // The recording stays in its folder, where the next run that finds it unnamed takes it up.
      log::warn(LOG_TARGET, "dictation {} lost its history {} times; leaving its recording",
                handle.session_id(), carried + 1);
      break;
    }
    result = finish(
        app, handle,
        services::streaming_transcript::carry_into_fresh_history(app, handle, set_asides_seen));
  }
  return result;
}

// Where the delivered transcript's row was made: its recording session and the account data root
// of its history. The history may have been set aside, or the account switched, since.
struct DeliveredRow {
  std::string session_id;
  std::filesystem::path data_root;
};

// Opens the review panel on the delivered transcript, after remembering where its dictation's
// text went so that the panel's own paste reaches the same application, and which row it is, so
// that the panel's edits never land on another row that has its id.
void open_review_panel(shell::App& app, const storage::models::StoredAppSettings& settings,
                       Delivery& delivery, const DeliveredRow& row) {
  auto& app_state = app.state<tarnwick::dictation::AppState>();
  if (auto pending = app_state.pending_review.lock()) {
    **pending = tarnwick::dictation::PendingReview{.transcript_id = delivery.preview.id,
                                                   .sink = std::move(delivery.sink),
                                                   .session_id = row.session_id,
                                                   .data_root = row.data_root};
  }
  if (auto shown = panels::show_and_wait(app, panels::PanelWindow::ReviewPanel); !shown) {
    log::warn(LOG_TARGET, "failed to show transcript review panel: {}", shown.error());
    return;
  }
  const review_payload::ReviewPayload payload{
      .id = delivery.preview.id,
      .text = delivery.preview.text,
      .word_count = delivery.preview.word_count,
      .duration_secs = delivery.preview.duration_secs,
      .tone = settings.tone,
      .language = review_payload::effective_review_language(settings.output_language,
                                                            delivery.preview.language),
  };
  events::emit_to_logged(app, review_payload::REVIEW_WINDOW, event_names::TRANSCRIPT_REVIEW,
                         review_payload::to_event_json(payload));
}

void finish_success(shell::App& app, Delivery delivery, const DeliveredRow& row) {
  // Read again: the user may have switched auto-paste while the text was on its way.
  const auto settings = storage::settings::load_settings(app);
  log::info(LOG_TARGET, "dictation complete: {} words over {:.1f}s (onboarding={})",
            delivery.preview.word_count, delivery.preview.duration_secs, delivery.onboarding);
  if (delivery.onboarding) {
    events::emit_to_logged(app, "onboarding", event_names::ONBOARDING_TRANSCRIPT,
                           {{"text", delivery.preview.text}});
  }
  events::emit_to_logged(app, "notch", event_names::NOTCH_COPIED);
  // Read in the same hold as Pasted, which only applies while this dictation is still Pasting: a
  // newer dictation that took the session meanwhile is neither told Pasted nor reset.
  std::optional<uint64_t> generation;
  if (auto guard = app.state<tarnwick::dictation::AppState>().dictation.lock()) {
    auto& session = **guard;
    if (session.transition(DictationEvent::Pasted) == state::TransitionOutcome::Applied) {
      generation = session.generation();
    }
  }
  if (generation) state::emit_state(app, DictationPhase::Pasted);
  if (!settings.auto_paste && !delivery.onboarding) {
    open_review_panel(app, settings, delivery, row);
  }

  bool reset = false;
  if (auto guard = app.state<tarnwick::dictation::AppState>().dictation.lock()) {
    auto& session = **guard;
    if (generation && session.generation() == *generation) {
      session.transition(DictationEvent::Reset);
      reset = true;
    }
  }
  if (reset) state::emit_state(app, DictationPhase::Idle);
}

std::expected<void, std::string> finish_outcome(shell::App& app, Delivery delivery,
                                                const DeliveredRow& row) {
  switch (delivery.outcome.kind) {
    case PasteOutcome::Kind::AccessibilityRequired:
      return std::unexpected(std::string(ACCESSIBILITY_REQUIRED));
    case PasteOutcome::Kind::Failed:
      return std::unexpected(std::move(delivery.outcome.message));
    case PasteOutcome::Kind::Delivered:
      break;
  }
  finish_success(app, std::move(delivery), row);
  return {};
}

}  // namespace

std::expected<void, std::string> process_streaming_transcript(
    shell::App& app, storage::models::StoredAppSettings settings,
    std::optional<text::focus::DictationSink> sink,
    services::streaming_transcript::StreamingTranscriptHandle handle) {
  // The account's work until the text is delivered.
  auth::DictationScope scope(app);
  auto record = finished_transcript(carried_through_set_asides(app, handle));
  if (!record) return std::unexpected(std::move(record).error());
  // The text is delivered from the history its row is in, whoever signed in since.
  auto history = account_history(app.state<tarnwick::dictation::AppState>(), handle.data_root());
  if (!history) return std::unexpected(history.error().display());

  auto delivery = [&] {
    // Under the account the dictation began with: no request of it goes out under another's.
    const dictation::DictationService service(app, std::move(*history), std::move(settings),
                                              handle.data_root());
    return service.deliver_streaming_transcript(*record, std::move(sink));
  }();
  return finish_outcome(
      app, std::move(delivery),
      DeliveredRow{.session_id = handle.session_id(), .data_root = handle.data_root()});
}

}  // namespace tarnwick::dictation::pipeline
