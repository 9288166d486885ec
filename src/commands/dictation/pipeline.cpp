#include "commands/dictation/pipeline.h"

#include <optional>

#include "../../state.h"  // the app state; a plain "state.h" here finds the dictation state
#include "commands/dictation/backends.h"
#include "commands/dictation/state.h"
#include "log.h"
#include "shell/app.h"

namespace tarnwick::commands::dictation::pipeline {

namespace {

using state::DictationEvent;
using state::DictationPhase;

// The delayed return to Idle of the dictation that failed at `generation`.
void reset_after_error(shell::App& app, uint64_t generation) {
  if (!app.clock().sleep_for(ERROR_RESET_DELAY, app.shutdown_token())) return;
  if (current_generation(app) != generation) return;  // a newer dictation owns the session
  backends::backends_of(app).hide_companion(app);
  std::optional<DictationPhase> phase;  // none: the lock is unusable
  if (auto guard = app.state<tarnwick::state::AppState>().dictation.lock()) {
    auto& session = **guard;
    if (session.phase() == DictationPhase::Error) session.transition(DictationEvent::Reset);
    phase = session.phase();
  }
  // Idle is only announced when it is true (or cannot be known), never over a running phase.
  if (!phase || *phase == DictationPhase::Idle) state::emit_state(app, DictationPhase::Idle);
}

}  // namespace

void handle_error(shell::App& app, std::string message) {
  log::warn(LOG_TARGET, "dictation error: {}", message);
  // The generation is read in the same hold as Fail: read later, it could already belong to a
  // dictation started meanwhile, whose session the reset would then disturb.
  uint64_t generation = 0;
  if (auto guard = app.state<tarnwick::state::AppState>().dictation.lock()) {
    auto& session = **guard;
    session.transition(DictationEvent::Fail);
    session.last_error = message;
    generation = session.generation();
  }
  state::emit_state(app, DictationPhase::Error, message);
  (void)app.runtime().spawn([&app, generation] { reset_after_error(app, generation); });
}

void force_stop_dictation(shell::App& app) {
  if (auto guard = app.state<tarnwick::state::AppState>().dictation.lock()) {
    (*guard)->transition(DictationEvent::ForceReset);
  }
  backends::backends_of(app).hide_companion(app);
  state::emit_state(app, DictationPhase::Idle);
}

uint64_t current_generation(shell::App& app) {
  auto guard = app.state<tarnwick::state::AppState>().dictation.lock();
  return guard ? (*guard)->generation() : 0;
}

}  // namespace tarnwick::commands::dictation::pipeline
