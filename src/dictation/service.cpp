/*
 * Moves the shared dictation session through its phases and tells the pages, and marks the
 * Cleaning phase before the inherited text steps finalize a streaming transcript. The session sits
 * in the app's AppState behind a lock, and here only transition_phase changes it and broadcasts.
 */
#include "dictation/service.h"

#include "base/event_names.h"
#include "dictation/app_state.h"
#include "shell/app.h"
#include "shell/events.h"

namespace tarnwick::dictation {

namespace {

using dictation::state::DictationEvent;
using dictation::state::DictationPhase;
using dictation::state::TransitionOutcome;

}  // namespace

TransitionOutcome DictationService::transition_phase(DictationEvent event,
                                                     DictationPhase phase) const {
  // With the session lock unusable nothing can be applied, but the pages still learn where the
  // dictation has got to.
  auto outcome = TransitionOutcome::Invalid;
  if (auto session = app_->state<tarnwick::dictation::AppState>().dictation.lock()) {
    outcome = (*session)->transition(event);
    // An event the session refuses is neither applied nor broadcast, so the pages never see a
    // phase the session did not take.
    if (outcome == TransitionOutcome::Invalid) return outcome;
  }
  events::emit_logged(*app_, event_names::DICTATION_STATE,
                      {{"state", dictation::state::wire_name(phase)}, {"message", nullptr}});
  return outcome;
}

error::AppResult<storage::models::TranscriptRecord> DictationService::finalize_streaming_transcript(
    storage::models::TranscriptRecord record) const {
  // Only a record already marked "cleaning" changes the phase. The transition's outcome is
  // ignored, so finalizing goes on even if the session refused the event.
  if (record.status == "cleaning") {
    transition_phase(DictationEvent::Cleaning, DictationPhase::Cleaning);
  }
  return TextSteps::finalize_streaming_transcript(std::move(record));
}

}  // namespace tarnwick::dictation
