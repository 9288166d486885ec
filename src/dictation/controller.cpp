#include "dictation/controller.h"

#include <cassert>
#include <memory>
#include <optional>
#include <utility>

#include "base/log.h"
#include "dictation/app_state.h"
#include "dictation/backends.h"
#include "dictation/log_targets.h"
#include "dictation/pipeline.h"
#include "dictation/start.h"
#include "dictation/state.h"
#include "dictation/stop.h"
#include "panels/panels.h"
#include "runtime/poisoning_mutex.h"
#include "shell/app.h"

namespace tarnwick::dictation::controller {

namespace {

using mode::DictationMode;
using mode::KeyState;
using state::DictationEvent;
using state::DictationPhase;

tarnwick::dictation::AppState& app_state(shell::App& app) {
  return app.state<tarnwick::dictation::AppState>();
}

// Whole milliseconds from press to release, rounded down.
uint64_t hold_ms_since(shell::App& app, runtime::Clock::Instant pressed_at) {
  const auto held =
      std::chrono::duration_cast<std::chrono::milliseconds>(app.clock().now() - pressed_at);
  return held.count() > 0 ? static_cast<uint64_t>(held.count()) : 0;
}

// Throws the recording of a short push-to-talk hold away, with its transcription session. The
// phase is checked in the same lock hold as the Cancel: a stop from a page may have come in since
// the release was read, and Idle must never be announced over the Transcribing it started.
void discard_recording(shell::App& app) {
  std::unique_ptr<RecorderHandle> recorder;
  {
    auto guard = app_state(app).dictation.lock();
    if (!guard) {
      log::warn(SHORTCUT_LOG_TARGET, "push-to-talk short press cleanup failed: {}",
                runtime::PoisonedLock::MESSAGE);
      return;
    }
    auto& session = **guard;
    if (!state::is_recording(session.phase())) return;
    recorder = std::move(session.recorder);
    session.transition(DictationEvent::Cancel);
  }
  if (recorder) std::move(*recorder).cancel();
  panels::hide_logged(app, panels::PanelWindow::CompanionBar);
  state::emit_state(app, DictationPhase::Idle);
}

void push_to_talk_release(shell::App& app) {
  uint64_t hold_ms = 0;
  bool capturing_start = false;
  {
    auto guard = app_state(app).dictation.lock();
    if (!guard) {
      log::warn(SHORTCUT_LOG_TARGET, "push-to-talk release: failed to lock dictation state");
      return;
    }
    auto& session = **guard;
    const auto pressed_at = std::exchange(session.ptt_pressed_at, std::nullopt);
    if (!pressed_at) return;  // the press was ignored, or this release was handled already
    hold_ms = hold_ms_since(app, *pressed_at);
    const auto phase = session.phase();
    // A start whose capture runs may still wait long (for the history): a stop ends it now.
    capturing_start = phase == DictationPhase::Starting && session.recorder &&
                      hold_ms >= static_cast<uint64_t>(PUSH_TO_TALK_THRESHOLD.count());
    if (!capturing_start && (phase == DictationPhase::Starting || state::can_start_from(phase))) {
      // The start has not reached Listening yet; it applies the release when it does.
      session.pending_ptt_release_ms = hold_ms;
      return;
    }
  }
  try {
    if (capturing_start) {
      if (auto stopped = stop::stop_dictation(app, app_state(app)); !stopped) {
        log::warn(SHORTCUT_LOG_TARGET, "push-to-talk stop failed: {}", stopped.error());
      }
      return;
    }
    apply_push_to_talk_release(app, hold_ms);
  } catch (...) {
    log::error(SHORTCUT_LOG_TARGET, "push-to-talk release handler panicked — resetting dictation");
    pipeline::force_stop_dictation(app);
  }
}

void push_to_talk_press(shell::App& app) {
  {
    auto guard = app_state(app).dictation.lock();
    if (!guard) {
      log::warn(SHORTCUT_LOG_TARGET, "push-to-talk press: failed to lock dictation state");
      return;
    }
    auto& session = **guard;
    // Key repeat, a press while busy, or a press before the previous dictation settled.
    if (!state::can_start_from(session.phase()) || session.ptt_pressed_at ||
        session.pending_ptt_release_ms) {
      return;
    }
    session.ptt_pressed_at = app.clock().now();
  }
  (void)app.runtime().spawn([&app] {
    if (auto started = start::start_dictation_internal(app); !started) {
      log::warn(SHORTCUT_LOG_TARGET, "push-to-talk start failed: {}", started.error());
    }
    // A start that produced no running dictation must not block the next press.
    if (auto guard = app_state(app).dictation.lock();
        guard && state::can_start_from((*guard)->phase())) {
      (*guard)->clear_push_to_talk();
    }
  });
}

void toggle_press(shell::App& app) {
  try {
    const auto phase = state::dictation_phase(app_state(app));
    if (state::can_start_from(phase)) {
      start::spawn_dictation_start(app, "toggle");
    } else if (state::can_stop(phase)) {
      if (auto stopped = stop::stop_dictation(app, app_state(app)); !stopped) {
        log::warn(SHORTCUT_LOG_TARGET, "toggle stop failed: {}", stopped.error());
      }
    } else {
      log::warn(SHORTCUT_LOG_TARGET, "toggle shortcut ignored: phase {} can neither start nor stop",
                state::display_name(phase));
    }
  } catch (...) {
    log::error(SHORTCUT_LOG_TARGET, "toggle shortcut handler panicked — resetting dictation");
    pipeline::force_stop_dictation(app);
  }
}

}  // namespace

void handle_shortcut_on_main(shell::App& app, DictationMode dictation_mode, KeyState key_state) {
  assert(app.loop().is_current());
  if (log::enabled(log::Level::Info)) {
    log::info(SHORTCUT_LOG_TARGET, "dictation shortcut: {} mode={} phase={}",
              mode::log_name(key_state), mode::log_name(dictation_mode),
              state::display_name(state::dictation_phase(app_state(app))));
  }
  if (dictation_mode == DictationMode::PushToTalk) {
    if (key_state == KeyState::Released) {
      push_to_talk_release(app);
    } else {
      push_to_talk_press(app);
    }
  } else if (key_state == KeyState::Pressed) {
    toggle_press(app);
  }
}

void apply_push_to_talk_release(shell::App& app, uint64_t hold_ms) {
  {
    auto guard = app_state(app).dictation.lock();
    if (!guard || !state::is_recording((*guard)->phase())) return;
  }
  if (hold_ms >= static_cast<uint64_t>(PUSH_TO_TALK_THRESHOLD.count())) {
    if (auto stopped = stop::stop_dictation(app, app_state(app)); !stopped) {
      log::warn(SHORTCUT_LOG_TARGET, "push-to-talk stop failed: {}", stopped.error());
    }
    return;
  }
  log::debug(SHORTCUT_LOG_TARGET, "push-to-talk release ignored: hold {}ms threshold not met",
             hold_ms);
  discard_recording(app);
}

}  // namespace tarnwick::dictation::controller
