/*
 * Holds the dictation phase machine. target_phase maps an event and the current phase to the next
 * phase, and DictationSession::transition applies it, counting a new generation on each Start and
 * releasing what was captured on the ending events. PHASE_NAMES gives each phase its wire and
 * display text. emit_state broadcasts a phase with an optional message. dictation_phase and
 * dictation_active read the phase under the session lock and fall back to Idle or false when the
 * lock or the state is unavailable.
 */
#include "dictation/state.h"

#include <array>
#include <utility>

#include "base/event_names.h"
#include "base/log.h"
#include "dictation/app_state.h"
#include "dictation/log_targets.h"
#include "dictation/stopped_start.h"
#include "runtime/poisoning_mutex.h"
#include "shell/app.h"
#include "shell/events.h"

namespace tarnwick::dictation::state {

namespace {

struct PhaseNames {
  std::string_view wire;
  std::string_view display;
};

// Rows follow DictationPhase's declaration order, because wire_name and display_name index by the
// enum's numeric value. For example, Paused is 3 and reads row 3, "paused". A new phase needs a
// row at the same position and a larger count.
constexpr std::array<PhaseNames, 9> PHASE_NAMES = {{
    {"idle", "Idle"},
    {"starting", "Starting"},
    {"listening", "Listening"},
    {"paused", "Paused"},
    {"transcribing", "Transcribing"},
    {"cleaning", "Cleaning"},
    {"pasting", "Pasting"},
    {"pasted", "Pasted"},
    {"error", "Error"},
}};

using enum DictationPhase;

// The phase `event` leads to from `from`, or none when it does not apply.
std::optional<DictationPhase> target_phase(DictationEvent event, DictationPhase from) {
  // Fail, Reset and ForceReset return a target whatever `from` is. Every other event depends on
  // the current phase.
  switch (event) {
    case DictationEvent::Start:
      return can_start_from(from) ? std::optional(Starting) : std::nullopt;
    case DictationEvent::Started:
      return from == Starting ? std::optional(Listening) : std::nullopt;
    case DictationEvent::StartAborted:
      return from == Starting ? std::optional(Idle) : std::nullopt;
    case DictationEvent::Stop:
      return can_stop(from) ? std::optional(Transcribing) : std::nullopt;
    case DictationEvent::StopAndSave:
    case DictationEvent::Cancel:
      return is_recording(from) ? std::optional(Idle) : std::nullopt;
    case DictationEvent::Pause:
      return from == Listening ? std::optional(Paused) : std::nullopt;
    case DictationEvent::Resume:
      return from == Paused ? std::optional(Listening) : std::nullopt;
    case DictationEvent::Cleaning:
      return from == Transcribing || from == Cleaning ? std::optional(Cleaning) : std::nullopt;
    case DictationEvent::Pasting:
      return from == Transcribing || from == Cleaning || from == Pasting ? std::optional(Pasting)
                                                                         : std::nullopt;
    case DictationEvent::Pasted:
      return from == Pasting ? std::optional(Pasted) : std::nullopt;
    case DictationEvent::Fail:
      return Error;
    case DictationEvent::Reset:
    case DictationEvent::ForceReset:
      return Idle;
  }
  // Reached only for a value outside the listed events.
  return std::nullopt;
}

// Only Cleaning and Pasting can find the session already where they lead; the resets and Fail
// always count as applied.
bool is_idempotent(DictationEvent event) {
  return event == DictationEvent::Cleaning || event == DictationEvent::Pasting;
}

}  // namespace

std::string_view wire_name(DictationPhase phase) {
  return PHASE_NAMES[static_cast<std::size_t>(phase)].wire;
}

std::string_view display_name(DictationPhase phase) {
  return PHASE_NAMES[static_cast<std::size_t>(phase)].display;
}

std::string DictationError::display() const {
  switch (kind_) {
    case Kind::PushToTalkToggle:
      return "Dictation toggle is not available in push-to-talk mode";
    case Kind::InvalidTransition:
      return fmt::format("Invalid phase transition from {}", display_name(phase_));
  }
  return {};
}

TransitionOutcome DictationSession::transition(DictationEvent event) {
  const auto next = target_phase(event, phase_);
  if (!next) return TransitionOutcome::Invalid;
  // Pasting while already in Pasting gives next == Pasting, so the result is AlreadyThere and
  // nothing runs. Reset from Idle also targets the current phase, yet it counts as Applied and
  // still releases everything.
  if (is_idempotent(event) && *next == phase_) return TransitionOutcome::AlreadyThere;
  phase_ = *next;
  switch (event) {
    case DictationEvent::Start:
      // The generation is fixed at Start and lasts for that whole dictation. Later steps can
      // compare it to tell whether a newer dictation has begun since.
      ++generation_;
      last_error.reset();
      break;
    case DictationEvent::Started:
      last_error.reset();
      break;
    case DictationEvent::StartAborted:
      // An aborted start leaves the recorder in place. Only the resets drop it.
      clear_capture_context();
      break;
    case DictationEvent::StopAndSave:
    case DictationEvent::Cancel:
      clear_capture_context();
      last_error.reset();
      break;
    case DictationEvent::Reset:
    case DictationEvent::ForceReset:
      release_everything();
      break;
    default:
      break;
  }
  return TransitionOutcome::Applied;
}

void DictationSession::release_everything() {
  // std::exchange nulls the member before the handle is released, so the session never keeps a
  // pointer to a dropped recorder.
  if (auto live = std::exchange(recorder, nullptr)) {
    // Dropped, not stopped: whoever meant to keep the recording took the recorder out before.
    live.reset();
    log::warn(LOG_TARGET,
              "dictation reset while the recorder was still live; capture stream released");
  }
  clear_capture_context();
  last_error.reset();
}

void DictationSession::clear_capture_context() {
  // The transcription handle is taken out of the session first and then cancelled by value. Its
  // unique_ptr frees it when the condition's scope ends.
  if (auto handle = std::exchange(streaming, nullptr)) std::move(*handle).cancel();
  clear_push_to_talk();
  sink.reset();
  stopped_start.reset();
}

void DictationSession::clear_push_to_talk() {
  ptt_pressed_at.reset();
  pending_ptt_release_ms.reset();
}

void emit_state(shell::App& app, DictationPhase phase, std::optional<std::string_view> message) {
  nlohmann::json payload = {
      {"state", wire_name(phase)},
      {"message", message ? nlohmann::json(*message) : nlohmann::json(nullptr)}};
  // A failed broadcast only logs a warning, so the caller's phase change stands either way.
  if (auto sent = events::emit_required(app, event_names::DICTATION_STATE, std::move(payload));
      !sent) {
    log::warn(SHORTCUT_LOG_TARGET, "failed to emit dictation state: {}", sent.error());
  }
}

std::unexpected<std::string> session_lock_unusable() {
  return std::unexpected(std::string(runtime::PoisonedLock::MESSAGE));
}

DictationPhase dictation_phase(tarnwick::dictation::AppState& state) {
  auto guard = state.dictation.lock();
  // An empty guard means the lock is unusable. The fallback is Idle, which callers then treat as
  // "may start".
  return guard ? (*guard)->phase() : DictationPhase::Idle;
}

bool dictation_active(shell::App& app) {
  auto state = app.try_state<tarnwick::dictation::AppState>();
  if (!state) return false;
  // Idle, Starting, Pasted and Error all give false. Starting counts as inactive even though a
  // stop is already heard in it.
  switch (dictation_phase(*state)) {
    case DictationPhase::Listening:
    case DictationPhase::Paused:
    case DictationPhase::Transcribing:
    case DictationPhase::Cleaning:
    case DictationPhase::Pasting:
      return true;
    default:
      return false;
  }
}

}  // namespace tarnwick::dictation::state
