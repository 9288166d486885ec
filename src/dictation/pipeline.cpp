#include "dictation/pipeline.h"

#include <fmt/format.h>

#include <memory>
#include <optional>
#include <utility>

#include "base/event_names.h"
#include "base/log.h"
#include "dictation/app_state.h"
#include "dictation/backends.h"
#include "dictation/readiness.h"
#include "dictation/state.h"
#include "panels/panels.h"
#include "runtime/poisoning_mutex.h"
#include "shell/app.h"
#include "shell/events.h"
#include "storage/db.h"
#include "storage/recordings.h"

namespace tarnwick::dictation::pipeline {

namespace {

using state::DictationEvent;
using state::DictationPhase;

// The delayed return to Idle of the dictation that failed at `generation`.
void reset_after_error(shell::App& app, uint64_t generation) {
  if (!app.clock().sleep_for(ERROR_RESET_DELAY, app.shutdown_token())) return;
  if (current_generation(app) != generation) return;  // a newer dictation owns the session
  panels::hide_logged(app, panels::PanelWindow::CompanionBar);
  std::optional<DictationPhase> phase;  // none: the lock is unusable
  if (auto guard = app.state<tarnwick::dictation::AppState>().dictation.lock()) {
    auto& session = **guard;
    if (session.phase() == DictationPhase::Error) session.transition(DictationEvent::Reset);
    phase = session.phase();
  }
  // Idle is only announced when it is true (or cannot be known), never over a running phase.
  if (!phase || *phase == DictationPhase::Idle) state::emit_state(app, DictationPhase::Idle);
}

// What stop-and-save takes out of a recording session.
struct StoppedCapture {
  std::unique_ptr<RecorderHandle> recorder;
  std::unique_ptr<TranscriptionHandle> streaming;
};

// What the user reads when a stopped recording could not be noted in the history.
std::string not_saved_message(const storage::db::DbError& error) {
  if (error.is_in_use()) return std::string(STOPPED_NOT_SAVED_IN_USE);
  return fmt::format("{}{}", STOPPED_NOT_SAVED, error.display());
}

// Keeps the stopped recording's folder with its transcript, unless the recording could not be
// finished. Waits for a history in use as every end of a dictation does; gives the text to show
// the user when the history could not take the recording.
std::optional<std::string> save_recording_metadata(shell::App& app, StoppedCapture capture,
                                                   bool inactive) {
  std::optional<std::string> session_id;
  int64_t transcript_id = 0;
  // The row is in the history the dictation began in, held open here from before the session
  // lets go of it.
  error::AppResult<std::shared_ptr<storage::db::Database>> history =
      std::unexpected(error::AppError::other("no transcription session"));
  if (capture.streaming) {
    session_id = capture.streaming->session_id();
    transcript_id = capture.streaming->transcript_id();
    history =
        account_history(app.state<tarnwick::dictation::AppState>(), capture.streaming->data_root());
    std::move(*capture.streaming).stop_and_save();
  }
  if (!capture.recorder) return std::nullopt;
  auto duration = std::move(*capture.recorder).stop();
  if (!duration) {
    log::warn(LOG_TARGET, "failed to finalize stopped recording: {}", duration.error());
    return std::nullopt;
  }
  if (!session_id) return std::nullopt;
  const auto audio_path = storage::recordings::session_audio_path(*session_id);
  if (!history) {
    log::warn(LOG_TARGET, "failed to save stopped recording metadata: {}",
              history.error().display());
    return history.error().display();
  }
  auto& db = **history;
  auto saved = inactive ? db.save_inactive_stopped_recording(transcript_id, *duration, audio_path)
                        : db.save_stopped_recording(transcript_id, *duration, audio_path);
  if (!saved) {
    log::warn(LOG_TARGET, "failed to save stopped recording metadata: {}", saved.error().display());
    return not_saved_message(saved.error());
  }
  return std::nullopt;
}

}  // namespace

void handle_error(shell::App& app, std::string message, uint64_t generation) {
  log::warn(LOG_TARGET, "dictation error: {}", message);
  // Checked in the same hold as Fail: a newer dictation may have taken the session meanwhile.
  // With the lock unusable the reset compares against 0, which is what it then reads too.
  uint64_t reset_generation = 0;
  if (auto guard = app.state<tarnwick::dictation::AppState>().dictation.lock()) {
    auto& session = **guard;
    if (session.generation() != generation) return;
    session.transition(DictationEvent::Fail);
    session.last_error = message;
    reset_generation = generation;
  }
  state::emit_state(app, DictationPhase::Error, message);
  (void)app.runtime().spawn([&app, reset_generation] { reset_after_error(app, reset_generation); });
}

void force_stop_dictation(shell::App& app) {
  if (auto guard = app.state<tarnwick::dictation::AppState>().dictation.lock()) {
    (*guard)->transition(DictationEvent::ForceReset);
  }
  panels::hide_logged(app, panels::PanelWindow::CompanionBar);
  state::emit_state(app, DictationPhase::Idle);
}

void show_wait_message(shell::App& app, std::string_view message) {
  std::optional<DictationPhase> phase;
  if (auto guard = app.state<tarnwick::dictation::AppState>().dictation.lock()) {
    phase = (*guard)->phase();
  }
  if (phase && !state::can_start_from(*phase)) state::emit_state(app, *phase, message);
}

uint64_t current_generation(shell::App& app) {
  auto guard = app.state<tarnwick::dictation::AppState>().dictation.lock();
  return guard ? (*guard)->generation() : 0;
}

error::AppResult<void> save_stopped_dictation(shell::App& app, bool inactive) {
  StoppedCapture capture;
  uint64_t generation = 0;
  {
    auto guard = app.state<tarnwick::dictation::AppState>().dictation.lock();
    if (!guard) return std::unexpected(error::AppError::invalid(runtime::PoisonedLock::MESSAGE));
    auto& session = **guard;
    if (!state::is_recording(session.phase())) return {};
    capture = StoppedCapture{std::move(session.recorder), std::move(session.streaming)};
    session.transition(DictationEvent::StopAndSave);
    generation = session.generation();
  }
  // The recording has ended: the pages learn it at once, whatever the save below waits for.
  panels::hide_logged(app, panels::PanelWindow::CompanionBar);
  state::emit_state(app, DictationPhase::Idle);
  const auto not_saved = save_recording_metadata(app, std::move(capture), inactive);
  events::emit_logged(app, event_names::TRANSCRIPT_UPDATED);
  if (not_saved) {
    // Shown where the dictation showed, and answered to whoever asked for the stop.
    handle_error(app, *not_saved, generation);
    return std::unexpected(error::AppError::storage(*not_saved));
  }
  if (inactive) {
    if (auto shown = panels::show_and_wait(app, panels::PanelWindow::CompanionBar); !shown) {
      log::warn(LOG_TARGET, "failed to show inactivity notice: {}", shown.error());
    }
    events::emit_logged(app, event_names::DICTATION_READINESS,
                        readiness::to_json(readiness::DictationReadiness::attention(
                            std::string(INACTIVITY_NOTICE))));
  }
  return {};
}

error::AppResult<void> auto_stop_for_silence(shell::App& app) {
  return save_stopped_dictation(app, /*inactive=*/true);
}

}  // namespace tarnwick::dictation::pipeline
