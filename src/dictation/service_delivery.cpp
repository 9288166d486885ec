// The paste step of DictationService: a finished dictation's text into its target application.

#include <utility>

#include "base/log.h"
#include "dictation/backends.h"
#include "dictation/service.h"
#include "panels/panels.h"
#include "text/paste.h"

namespace tarnwick::dictation {

namespace {

using dictation::state::DictationEvent;
using dictation::state::DictationPhase;
using text::paste::PasteError;

constexpr std::string_view ONBOARDING_WINDOW = "onboarding";

// True only for an in-app sink whose window label is "onboarding"; any external target or other
// app window gives false.
bool is_onboarding_target(const text::focus::DictationSink& sink) {
  const auto* in_app = sink.in_app_window();
  return in_app && in_app->window_label == ONBOARDING_WINDOW;
}

}  // namespace

Delivery DictationService::deliver_streaming_transcript(
    const storage::models::TranscriptRecord& record,
    std::optional<text::focus::DictationSink> sink) const {
  // Whatever the transition reports, the text must still reach the user.
  (void)transition_phase(DictationEvent::Pasting, DictationPhase::Pasting);
  // The bar is hidden before the paste starts, whatever the paste later reports.
  panels::hide_logged(app(), panels::PanelWindow::CompanionBar);
  // With no captured target, the text still goes through the paste step as an in-app delivery, so
  // the clipboard and the preview are still produced.
  if (!sink) {
    log::warn(LOG_TARGET,
              "dictation sink missing at paste time — defaulting to InApp (no external paste)");
    sink = text::focus::DictationSink::in_app();
  }
  auto outcome = deliver_transcript_text(record.final_text, *sink);
  // Read here, before the sink is moved into the Delivery below, because it inspects the sink.
  const bool onboarding = is_onboarding_target(*sink);
  return Delivery{
      .outcome = std::move(outcome),
      .preview = TranscriptPreview{record.id, record.final_text, record.word_count,
                                   record.duration_secs, record.language},
      .sink = std::move(*sink),
      .onboarding = onboarding,
  };
}

PasteOutcome DictationService::deliver_transcript_text(
    std::string text, const text::focus::DictationSink& sink) const {
  // recv() waits for the blocking-pool job. An empty result means the job ended without sending
  // any answer, which is distinct from a paste that reported an error.
  auto pasted =
      text::paste::paste_on_blocking_pool(app(), text, settings().auto_paste, sink.retain()).recv();
  if (!pasted) {
    log::error(LOG_TARGET, "paste task panicked: {}", "the paste job ended without an answer");
    return {PasteOutcome::Kind::Failed, "Paste failed unexpectedly."};
  }
  // A successful paste gives the default outcome: Delivered, with no message.
  if (*pasted) return {};
  const PasteError& error = pasted->error();
  switch (error.kind) {
    case PasteError::Kind::Message:
      // The text is on the clipboard; only the synthetic paste did not happen.
      log::info(LOG_TARGET, "{}", error.display());
      return {};
    // Without the permission, the text is copied to the clipboard here. If even that copy fails,
    // the outcome is Failed with the clipboard error's text instead of AccessibilityRequired.
    case PasteError::Kind::AccessibilityDenied:
      if (auto copied = text::paste::copy_to_clipboard(app(), text); !copied) {
        return {PasteOutcome::Kind::Failed, clipboard_app_error(copied.error()).display()};
      }
      return {PasteOutcome::Kind::AccessibilityRequired, {}};
    // Clipboard and paste errors leave the switch and end as Failed, carrying the error's display
    // text.
    case PasteError::Kind::Clipboard:
    case PasteError::Kind::Paste:
      break;
  }
  return {PasteOutcome::Kind::Failed, error.display()};
}

}  // namespace tarnwick::dictation
