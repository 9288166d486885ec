#pragma once

#include <cstdint>
#include <expected>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "dictation/recorder_handle.h"
#include "dictation/transcription_handle.h"
#include "runtime/clock.h"
#include "text/focus.h"

namespace tarnwick::shell {
class App;
}
namespace tarnwick::dictation {
struct AppState;
class StoppedStart;
}  // namespace tarnwick::dictation

namespace tarnwick::dictation::state {

inline constexpr std::string_view LOG_TARGET = "tarnwick_lib::commands::dictation::state";

// The phases of one dictation. Starting is never broadcast.
enum class DictationPhase : uint8_t {
  Idle,
  Starting,
  Listening,
  Paused,
  Transcribing,
  Cleaning,
  Pasting,
  Pasted,
  Error,
};

// "idle", "listening", ...: the phase on the wire.
std::string_view wire_name(DictationPhase phase);
// "Idle", "Listening", ...: the phase in log lines and error texts.
std::string_view display_name(DictationPhase phase);

// Idle, Pasted or Error: a new dictation may start.
constexpr bool can_start_from(DictationPhase phase) {
  return phase == DictationPhase::Idle || phase == DictationPhase::Pasted ||
         phase == DictationPhase::Error;
}
// Listening or Paused.
constexpr bool is_recording(DictationPhase phase) {
  return phase == DictationPhase::Listening || phase == DictationPhase::Paused;
}
// Recording, or starting to: a stop is heard. A start may wait long (for a history in use), and
// the user's stop must never be lost meanwhile.
constexpr bool can_stop(DictationPhase phase) {
  return is_recording(phase) || phase == DictationPhase::Starting;
}

// The inputs of DictationSession::transition.
enum class DictationEvent : uint8_t {
  Start,
  Started,
  StartAborted,
  Stop,
  StopAndSave,
  Cancel,
  Pause,
  Resume,
  Cleaning,
  Pasting,
  Pasted,
  Fail,
  Reset,
  ForceReset,
};

enum class TransitionOutcome : uint8_t {
  Applied,       // the phase changed, or the event's effect was carried out
  AlreadyThere,  // already in the event's target phase; nothing changed
  Invalid,       // the event does not apply to the current phase; nothing changed
};

// The error of the dictation commands; pages receive its display text.
class DictationError {
 public:
  enum class Kind : uint8_t { PushToTalkToggle, InvalidTransition };

  static DictationError push_to_talk_toggle() { return DictationError(Kind::PushToTalkToggle, {}); }
  static DictationError invalid_transition(DictationPhase from) {
    return DictationError(Kind::InvalidTransition, from);
  }

  Kind kind() const { return kind_; }
  std::string display() const;

 private:
  DictationError(Kind kind, DictationPhase phase) : kind_(kind), phase_(phase) {}

  Kind kind_;
  DictationPhase phase_;
};

// The one running dictation, held by the application state behind its mutex. Every phase change
// goes through `transition`. Not thread-safe: callers hold the session lock, for the few steps of
// one decision and never across a wait or a broadcast.
class DictationSession {
 public:
  DictationPhase phase() const { return phase_; }
  // Dictations started since launch; identifies the current one.
  uint64_t generation() const { return generation_; }

  // Applies `event` with its side effects, or reports why it did not apply.
  TransitionOutcome transition(DictationEvent event);

  // Forgets what was captured for the current dictation: cancels the transcription session, clears
  // the push-to-talk state and drops the paste target. The recorder stays: whoever ends a
  // recording takes it out first.
  void clear_capture_context();
  // Clears `ptt_pressed_at` and `pending_ptt_release_ms`.
  void clear_push_to_talk();

  // Set once the start's capture runs; taken out by stop, by the push-to-talk discard and by the
  // resets.
  std::unique_ptr<RecorderHandle> recorder;
  // Set with the recorder; taken out by stop, cancelled by clear_capture_context.
  std::unique_ptr<TranscriptionHandle> streaming;
  // The message of the last failure, stored by the error handling after Fail.
  std::optional<std::string> last_error;
  // Where this dictation's text goes; stored by the start with Start.
  std::optional<text::focus::DictationSink> sink;
  // When the push-to-talk key went down.
  std::optional<runtime::Clock::Instant> ptt_pressed_at;
  // The hold time of a push-to-talk release that came before the dictation reached Listening.
  std::optional<uint64_t> pending_ptt_release_ms;
  // A stop heard while the start still waited: the start hands it its transcription session.
  // Dropped by clear_capture_context.
  std::shared_ptr<tarnwick::dictation::StoppedStart> stopped_start;

 private:
  // The resets: drops a recorder still attached, then everything else captured.
  void release_everything();

  DictationPhase phase_ = DictationPhase::Idle;
  uint64_t generation_ = 0;
};

// Broadcasts "dictation:state" {"state", "message"}; a failed broadcast is logged and the caller
// goes on. Call it after releasing the session lock.
void emit_state(shell::App& app, DictationPhase phase,
                std::optional<std::string_view> message = std::nullopt);

// The failure of an operation that cannot go on without the session lock, which is unusable.
std::unexpected<std::string> session_lock_unusable();

// The current phase; Idle when the session lock is unusable.
DictationPhase dictation_phase(tarnwick::dictation::AppState& state);

// Whether a dictation is under way, from Listening to Pasting: the time the companion bar belongs
// to it. False without an application state or with an unusable session lock.
bool dictation_active(shell::App& app);

}  // namespace tarnwick::dictation::state
