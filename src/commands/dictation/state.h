#pragma once

#include <cstdint>

namespace tarnwick::commands::dictation::state {

// The phases of one dictation, written in lower case on the wire.
enum class DictationPhase { Idle, Starting, Listening, Paused, Transcribing, Cleaning, Pasting, Pasted, Error };

// The dictation state machine held in the application state. The controller's transitions extend
// it; at start-up it is Idle with generation 0.
struct DictationSession {
  DictationPhase phase = DictationPhase::Idle;
  uint64_t generation = 0;
};

}  // namespace tarnwick::commands::dictation::state
