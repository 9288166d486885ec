#include "dictation/stop.h"

#include <memory>
#include <optional>
#include <utility>

#include "base/log.h"
#include "dictation/app_state.h"
#include "dictation/backends.h"
#include "dictation/log_targets.h"
#include "dictation/pipeline.h"
#include "dictation/state.h"
#include "dictation/stopped_start.h"
#include "panels/panels.h"
#include "shell/app.h"
#include "storage/db.h"

namespace tarnwick::dictation::stop {

namespace {

using state::DictationEvent;
using state::DictationPhase;

// What a stop takes out of the session for the pipeline after stop.
struct Handover {
  std::unique_ptr<RecorderHandle> recorder;
  std::unique_ptr<TranscriptionHandle> streaming;
  std::optional<text::focus::DictationSink> sink;
  // The stopped dictation's: its failures must not reach a newer one.
  uint64_t generation = 0;
};

// The pipeline after stop, once the recording has been finished.
void run_stop_task(shell::App& app, DictationSettings settings, uint64_t generation,
                   std::unique_ptr<TranscriptionHandle> streaming,
                   std::optional<text::focus::DictationSink> sink) {
  if (!streaming) {
    pipeline::handle_error(app, TRANSCRIPTION_STOPPED, generation);
    return;
  }
  if (auto delivered =
          std::move(*streaming).deliver_result(app, std::move(settings), std::move(sink));
      !delivered) {
    log::error(SHORTCUT_LOG_TARGET, "streaming dictation pipeline failed: {}", delivered.error());
    // Only the end of the wait for the history brings the in-use text this far: the user is told
    // what becomes of the recording rather than to try again.
    pipeline::handle_error(
        app,
        delivered.error() == storage::db::IN_USE_ERROR ? HISTORY_WAIT_GAVE_UP : delivered.error(),
        generation);
  }
}

// Finishes the recording on its own thread, then runs the pipeline on a runtime task.
void drain_recording(shell::App& app, DictationSettings settings, Handover handover) {
  const uint64_t generation = handover.generation;
  auto on_recorded = [&app, settings = std::move(settings), generation,
                      streaming = std::move(handover.streaming),
                      sink = std::move(handover.sink)]() mutable {
    deliver_stopped_recording(app, std::move(settings), generation, std::move(streaming),
                              std::move(sink));
  };
  auto on_failed = [&app, generation](std::string user_message) {
    pipeline::handle_error(app, std::move(user_message), generation);
  };
  auto finishing = std::move(*handover.recorder)
                       .finish_in_background(std::move(on_recorded), std::move(on_failed));
  if (!finishing) {
    // The session already shows Transcribing and holds nothing any more: only the Error phase,
    // with its return to Idle, brings it back.
    log::warn(SHORTCUT_LOG_TARGET, "failed to start the recording stop thread: {}",
              finishing.error());
    pipeline::handle_error(app, STOP_FAILED, generation);
  }
}

// The stop of a dictation whose start still waits: the capture ends now, and the start hands its
// transcription session to `stopped` once it has one.
void end_capture_of_start(std::unique_ptr<RecorderHandle> recorder,
                          const std::shared_ptr<StoppedStart>& stopped) {
  if (!recorder) return;  // the microphone is still opening: the start gives up when it opens
  auto finishing = std::move(*recorder).finish_in_background(
      [stopped] { stopped->recording_finished(); },
      [stopped](std::string user_message) { stopped->recording_failed(std::move(user_message)); });
  if (!finishing) {
    log::warn(SHORTCUT_LOG_TARGET, "failed to start the recording stop thread: {}",
              finishing.error());
    stopped->recording_failed(STOP_FAILED);
  }
}

}  // namespace

void deliver_stopped_recording(shell::App& app, DictationSettings settings, uint64_t generation,
                               std::unique_ptr<TranscriptionHandle> streaming,
                               std::optional<text::focus::DictationSink> sink) {
  (void)app.runtime().spawn([&app, settings = std::move(settings), generation,
                             streaming = std::move(streaming), sink = std::move(sink)]() mutable {
    run_stop_task(app, std::move(settings), generation, std::move(streaming), std::move(sink));
  });
}

std::expected<void, std::string> stop_dictation(shell::App& app,
                                                tarnwick::dictation::AppState& state) {
  const auto& backends = backends::backends_of(app);
  auto settings = backends.load_settings(app);
  Handover handover;
  std::shared_ptr<StoppedStart> stopped_start;
  {
    auto guard = state.dictation.lock();
    if (!guard) return state::session_lock_unusable();
    auto& session = **guard;
    const auto phase = session.phase();
    if (!state::can_stop(phase)) {
      log::info(SHORTCUT_LOG_TARGET, "stop ignored: phase {} cannot stop",
                state::display_name(phase));
      return {};
    }
    // Paused audio is dropped by the recorder: it must take audio again until it is stopped.
    if (phase == DictationPhase::Paused && session.recorder) session.recorder->set_paused(false);
    session.transition(DictationEvent::Stop);
    session.clear_push_to_talk();
    if (phase == DictationPhase::Starting) {
      stopped_start = std::make_shared<StoppedStart>(app, std::move(settings),
                                                     std::exchange(session.sink, std::nullopt),
                                                     session.generation());
      session.stopped_start = stopped_start;
      handover.recorder = std::move(session.recorder);
    } else {
      handover = Handover{std::move(session.recorder), std::move(session.streaming),
                          std::move(session.sink), session.generation()};
      session.sink.reset();
      if (!handover.recorder) session.transition(DictationEvent::Reset);
    }
  }
  if (stopped_start) {
    log::info(SHORTCUT_LOG_TARGET, "dictation stop while the start waits: ending the capture");
    state::emit_state(app, DictationPhase::Transcribing);
    end_capture_of_start(std::move(handover.recorder), stopped_start);
    return {};
  }
  if (!handover.recorder) {
    log::warn(SHORTCUT_LOG_TARGET,
              "stop found no recorder attached to the session; resetting to idle");
    panels::hide_logged(app, panels::PanelWindow::CompanionBar);
    state::emit_state(app, DictationPhase::Idle);
    return {};  // the transcription handle and the paste target go with `handover`
  }
  log::info(SHORTCUT_LOG_TARGET, "dictation stop: draining the recording");
  state::emit_state(app, DictationPhase::Transcribing);
  drain_recording(app, std::move(settings), std::move(handover));
  return {};
}

std::expected<void, std::string> toggle_pause_dictation(shell::App& app,
                                                        tarnwick::dictation::AppState& state) {
  DictationPhase now;
  {
    auto guard = state.dictation.lock();
    if (!guard) return state::session_lock_unusable();
    auto& session = **guard;
    switch (session.phase()) {
      case DictationPhase::Listening:
        if (session.recorder) session.recorder->set_paused(true);
        session.transition(DictationEvent::Pause);
        break;
      case DictationPhase::Paused:
        if (session.recorder) session.recorder->set_paused(false);
        session.transition(DictationEvent::Resume);
        break;
      default:
        return {};
    }
    now = session.phase();
  }
  state::emit_state(app, now);
  return {};
}

}  // namespace tarnwick::dictation::stop
