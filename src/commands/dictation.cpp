/*
 * Registers the dictation commands in the command table and sends each one to the dictation
 * modules for state, readiness, start, stop, pause, save, retry and cleanup. Most handlers first
 * fetch the shared AppState from the call, so a missing state ends the command with that error
 * before anything runs. Each command is given an execution mode, and the retry answers later
 * through a responder it keeps. `answer` turns the module results into command answers, with
 * AppError::other for their failures.
 */
#include "commands/dictation.h"

#include "base/try.h"
#include "bindings/command_names.h"
#include "bindings/dispatcher.h"
#include "commands/command_answer.h"
#include "commands/transcript_row.h"
#include "dictation/app_state.h"
#include "dictation/backends.h"
#include "dictation/pipeline.h"
#include "dictation/readiness.h"
#include "dictation/retry.h"
#include "dictation/start.h"
#include "dictation/state.h"
#include "dictation/stop.h"
#include "services/streaming_transcript/retry_line.h"
#include "storage/models.h"

namespace tarnwick::commands::dictation_commands {

namespace {

namespace names = bindings::command_names;
using bindings::Call;
using bindings::CommandOutcome;
using bindings::Execution;
using tarnwick::dictation::AppState;
namespace phases = tarnwick::dictation::state;

// Starts a dictation when its phase allows a start, or else stops it when the phase allows a stop.
// In any other phase it answers null and changes nothing.
CommandOutcome toggle_dictation(Call& call) {
  auto& app = call.app();
  // Push-to-talk starts on the shortcut's press and stops on its release, so toggling is refused
  // with an invalid-input error before the state is even read.
  if (tarnwick::dictation::backends::backends_of(app).load_settings(app).dictation_mode ==
      tarnwick::dictation::mode::DictationMode::PushToTalk) {
    return std::unexpected(
        error::AppError::invalid(phases::DictationError::push_to_talk_toggle().display()));
  }
  auto& state = TRY(call.state<AppState>()).get();
  const auto phase = phases::dictation_phase(state);
  // Start is checked before stop, so a phase that allows both is taken as a start.
  if (phases::can_start_from(phase)) {
    return answer(tarnwick::dictation::start::start_dictation_internal(app),
                  error::AppError::other);
  }
  if (phases::can_stop(phase))
    return answer(tarnwick::dictation::stop::stop_dictation(app, state), error::AppError::other);
  return nullptr;
}

}  // namespace

void register_commands(bindings::CommandTable& table) {
  // Answers the phase's wire name as a plain string, read synchronously from the shared state.
  table.add(names::GET_DICTATION_STATE, Execution::Sync, [](Call& call) -> CommandOutcome {
    auto& state = TRY(call.state<AppState>()).get();
    return std::string(phases::wire_name(phases::dictation_phase(state)));
  });
  table.add(names::GET_DICTATION_READINESS, Execution::Async, [](Call& call) -> CommandOutcome {
    return tarnwick::dictation::readiness::to_json(
        tarnwick::dictation::readiness::current_readiness(call.app()));
  });
  table.add(names::START_DICTATION, Execution::Async, [](Call& call) {
    return answer(tarnwick::dictation::start::start_dictation_internal(call.app()),
                  error::AppError::other);
  });
  table.add(names::TOGGLE_DICTATION, Execution::Async, toggle_dictation);
  // Stops run on the main thread in the order they arrive, like the pause they may follow; the
  // recording itself is finished on a thread of its own.
  table.add(names::STOP_DICTATION, Execution::Sync, [](Call& call) -> CommandOutcome {
    auto& state = TRY(call.state<AppState>()).get();
    return answer(tarnwick::dictation::stop::stop_dictation(call.app(), state),
                  error::AppError::other);
  });
  table.add(names::TOGGLE_PAUSE_DICTATION, Execution::Sync, [](Call& call) -> CommandOutcome {
    auto& state = TRY(call.state<AppState>()).get();
    return answer(tarnwick::dictation::stop::toggle_pause_dictation(call.app(), state),
                  error::AppError::other);
  });
  // On the runtime: it waits for the capture thread to end, and its save waits for a history in
  // use, which the main thread never does.
  table.add(names::STOP_AND_SAVE_DICTATION, Execution::Async, [](Call& call) -> CommandOutcome {
    // `inactive` is passed as false. An error from the save becomes the command's error; otherwise
    // the answer is null.
    TRY(tarnwick::dictation::pipeline::save_stopped_dictation(call.app(), /*inactive=*/false));
    return nullptr;
  });
  // A retry may wait its turn behind others: it answers from there, and holds no worker meanwhile.
  table.add(names::RETRY_TRANSCRIPT, Execution::Async, [](Call& call) -> CommandOutcome {
    // The row is read from the call before the state, so a bad row fails without touching the
    // state.
    const auto row = TRY(transcript_row(call));
    auto& state = TRY(call.state<AppState>()).get();
    // The responder from answer_later is moved into the callback. Whenever the retry finishes, the
    // callback answers either the retried record as JSON or its error, and the command's result
    // arrives that way.
    tarnwick::dictation::retry::retry_transcript(
        call.app(), state, row,
        [responder =
             call.answer_later()](const services::streaming_transcript::RetryOutcome& retried) {
          if (retried) {
            bindings::answer(responder, storage::models::to_json(*retried));
          } else {
            bindings::answer(responder, std::unexpected(retried.error()));
          }
        });
    return nullptr;
  });
  // Runs in the AccountServiceLine mode and answers the cleaned record as JSON. A failed cleanup
  // becomes the command's error.
  table.add(names::CLEANUP_TRANSCRIPT, Execution::AccountServiceLine,
            [](Call& call) -> CommandOutcome {
              const auto row = TRY(transcript_row(call));
              auto& state = TRY(call.state<AppState>()).get();
              return storage::models::to_json(
                  TRY(tarnwick::dictation::retry::cleanup_transcript(call.app(), state, row)));
            });
}

}  // namespace tarnwick::commands::dictation_commands
