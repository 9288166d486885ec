#include "dictation/start.h"

#include <optional>
#include <utility>

#include "auth/session.h"
#include "base/log.h"
#include "crypto/digest.h"
#include "dictation/app_state.h"
#include "dictation/backends.h"
#include "dictation/controller.h"
#include "dictation/log_targets.h"
#include "dictation/pipeline.h"
#include "dictation/readiness.h"
#include "dictation/state.h"
#include "dictation/stop.h"
#include "dictation/stopped_start.h"
#include "panels/panels.h"
#include "shell/app.h"
#include "storage/account_storage.h"
#include "storage/data_root.h"
#include "storage/db.h"
#include "storage/recordings_in_use.h"

namespace tarnwick::dictation::start {

namespace {

using readiness::DictationReadiness;
using state::DictationEvent;
using state::DictationPhase;

// What the start decided under its first hold of the session lock.
struct Admission {
  enum class Verdict { Proceed, AlreadyUnderWay, Refused } verdict;
  uint64_t generation = 0;
  DictationPhase phase = DictationPhase::Idle;
};

// Moves the session to Starting and hands it the paste target, unless a dictation is already
// running. The pages are not told: Starting is never broadcast.
std::expected<Admission, std::string> admit(tarnwick::dictation::AppState& state,
                                            text::focus::DictationSink sink) {
  auto guard = state.dictation.lock();
  if (!guard) return state::session_lock_unusable();
  auto& session = **guard;
  const auto phase = session.phase();
  if (phase == DictationPhase::Starting || state::is_recording(phase)) {
    return Admission{Admission::Verdict::AlreadyUnderWay, session.generation(), phase};
  }
  if (!state::can_start_from(phase)) {
    return Admission{Admission::Verdict::Refused, session.generation(), phase};
  }
  session.transition(DictationEvent::Start);
  session.sink = std::move(sink);
  return Admission{Admission::Verdict::Proceed, session.generation(), DictationPhase::Starting};
}

// The start failed after Start in a way the user must see: back out, then show it through the
// Error phase, unless a newer dictation has taken the session meanwhile.
void fail_visibly(shell::App& app, uint64_t generation, std::string message) {
  if (abort_dictation_start(app, generation))
    pipeline::handle_error(app, std::move(message), generation);
}

// A start that reached Listening, with the push-to-talk release that came during the start.
struct Live {
  std::optional<uint64_t> pending_release_ms;
};

// What became of the session while the start waited.
enum class Standing {
  Starting,  // still this start's, in Starting
  Stopped,   // stopped by the user during the start (StoppedStart)
  Lost,      // reset, possibly followed by a newer start (the generation tells them apart)
};

Standing standing_of(const state::DictationSession& session, uint64_t generation) {
  if (session.generation() != generation) return Standing::Lost;
  if (session.phase() == DictationPhase::Starting) return Standing::Starting;
  if (session.stopped_start) return Standing::Stopped;
  return Standing::Lost;
}

// Hands the running capture to the session, where a stop during the rest of the start (which may
// wait long for the history) reaches it. False when the session is no longer this start's: the
// capture is then cancelled; a stop heard before the microphone opened also ends the dictation,
// with nothing recorded, back at Idle.
std::expected<bool, std::string> attach_capture(shell::App& app, uint64_t generation,
                                                std::unique_ptr<RecorderHandle> recorder) {
  Standing standing = Standing::Lost;
  {
    auto guard = app.state<tarnwick::dictation::AppState>().dictation.lock();
    if (!guard) return state::session_lock_unusable();
    auto& session = **guard;
    standing = standing_of(session, generation);
    if (standing == Standing::Starting) {
      session.recorder = std::move(recorder);
      return true;
    }
    if (standing == Standing::Stopped) session.transition(DictationEvent::Reset);
  }
  std::move(*recorder).cancel();
  if (standing == Standing::Stopped) {
    log::info(SHORTCUT_LOG_TARGET, "dictation stopped before the microphone opened");
    panels::hide_logged(app, panels::PanelWindow::CompanionBar);
    state::emit_state(app, DictationPhase::Idle);
  }
  return false;
}

// The start could not make the dictation's row and transcription session (`gave_up`: the history
// stayed in use for the whole wait): the capture it began is cancelled and the user told. A
// dictation the user already stopped keeps its recording in its folder, which the next start-up
// takes up, and says so.
void fail_transcription(shell::App& app, uint64_t generation, bool gave_up) {
  std::unique_ptr<RecorderHandle> recorder;
  std::shared_ptr<StoppedStart> stopped;
  {
    auto guard = app.state<tarnwick::dictation::AppState>().dictation.lock();
    if (guard) {
      auto& session = **guard;
      const auto standing = standing_of(session, generation);
      if (standing == Standing::Starting) recorder = std::move(session.recorder);
      if (standing == Standing::Stopped) stopped = std::exchange(session.stopped_start, nullptr);
    }
  }
  if (stopped) {
    stopped->transcription_failed(gave_up ? stop::HISTORY_WAIT_GAVE_UP
                                          : readiness::HISTORY_UNAVAILABLE);
    return;
  }
  if (recorder) std::move(*recorder).cancel();
  fail_visibly(app, generation, readiness::HISTORY_UNAVAILABLE);
}

// The second hold of the session lock: makes the dictation Listening with its transcription
// session. A dictation the user stopped meanwhile goes on as a stopped one with it. None when this
// start lost the session meanwhile (a force stop or reset, possibly followed by a newer start):
// the transcription session is then cancelled, the recorder having gone with the reset.
std::expected<std::optional<Live>, std::string> go_live(
    shell::App& app, uint64_t generation, mode::DictationMode dictation_mode,
    std::unique_ptr<TranscriptionHandle> streaming) {
  std::shared_ptr<StoppedStart> stopped;
  {
    auto guard = app.state<tarnwick::dictation::AppState>().dictation.lock();
    if (!guard) return state::session_lock_unusable();
    auto& session = **guard;
    switch (standing_of(session, generation)) {
      case Standing::Starting: {
        session.transition(DictationEvent::Started);
        session.streaming = std::move(streaming);
        if (dictation_mode == mode::DictationMode::Toggle) {
          session.clear_push_to_talk();
          return Live{};
        }
        auto pending = std::exchange(session.pending_ptt_release_ms, std::nullopt);
        if (pending) session.ptt_pressed_at.reset();
        return Live{pending};
      }
      case Standing::Stopped:
        stopped = std::exchange(session.stopped_start, nullptr);
        break;
      case Standing::Lost:
        break;
    }
  }
  if (stopped) {
    log::info(SHORTCUT_LOG_TARGET, "the start of a stopped dictation made its row; finishing it");
    stopped->transcription_started(std::move(streaming));
    return std::nullopt;
  }
  log::info(SHORTCUT_LOG_TARGET,
            "dictation start superseded while the microphone opened; discarding it");
  std::move(*streaming).cancel();
  return std::nullopt;
}

}  // namespace

void spawn_dictation_start(shell::App& app, std::string_view label) {
  (void)app.runtime().spawn([&app, label = std::string(label)] {
    if (auto started = start_dictation_internal(app); !started) {
      log::warn(SHORTCUT_LOG_TARGET, "{} start failed: {}", label, started.error());
    }
  });
}

std::expected<void, std::string> start_dictation_internal(shell::App& app) {
  const auto& backends = backends::backends_of(app);
  auto settings = backends.load_settings(app);
  const auto readiness = backends.check_readiness(app);
  if (readiness.kind != DictationReadiness::Kind::Ready) {
    backends.show_attention_bubble(app, readiness);
    return {};
  }
  backends.emit_readiness(app, readiness);
  return start_dictation_core(app, std::move(settings));
}

std::expected<void, std::string> start_dictation_core(shell::App& app, DictationSettings settings) {
  const auto& backends = backends::backends_of(app);
  auto& app_state = app.state<tarnwick::dictation::AppState>();

  // Where the text goes is read before this start changes anything on screen: hiding the review
  // panel, which the user may just have clicked into, hands the keyboard to whichever window the
  // window manager picks.
  auto sink = backends.capture_sink(app);
  // No earlier transcript waits for the review panel once a new dictation begins.
  if (auto pending = app_state.pending_review.lock()) (*pending)->reset();
  panels::hide_logged(app, panels::PanelWindow::ReviewPanel);

  auto admission = admit(app_state, std::move(sink));
  if (!admission) return std::unexpected(admission.error());
  switch (admission->verdict) {
    case Admission::Verdict::AlreadyUnderWay:
      return {};
    case Admission::Verdict::Refused:
      return std::unexpected(state::DictationError::invalid_transition(admission->phase).display());
    case Admission::Verdict::Proceed:
      break;
  }
  const uint64_t generation = admission->generation;

  // Without a data folder of its own the recording would be written wherever the process runs.
  const auto data_root = auth::session::active_data_root(app);
  if (auto usable = storage::data_root::require_usable(data_root); !usable) {
    log::warn(SHORTCUT_LOG_TARGET, "dictation refused: {}", usable.error());
    fail_visibly(app, generation, readiness::HISTORY_UNAVAILABLE);
    return {};
  }

  if (!backends.prepare_microphone(app)) {
    fail_visibly(app, generation, MICROPHONE_REFUSED);
    return {};
  }

  auto session_id = crypto::random_uuid_v4();
  // Claimed before the recorder makes the folder, until the transcription session holds it: a
  // take-up of folders no row names must never find it unclaimed and without its row.
  const auto in_use = app.state<storage::AccountStorage>().recordings_in_use->claim(session_id);
  auto folder = data_root / "History" / "RecordingSessions" / session_id;
  auto capture = backends.prepare_capture(app, std::move(folder));
  if (auto opened = capture.recorder->start(app, settings.input_device); !opened) {
    log::warn(SHORTCUT_LOG_TARGET, "microphone failed to start: {}", opened.error());
    fail_visibly(app, generation, MICROPHONE_UNREACHABLE);
    return {};
  }
  auto attached = attach_capture(app, generation, std::move(capture.recorder));
  if (!attached) return std::unexpected(attached.error());
  if (!*attached) return {};

  auto streaming = capture.start_transcription(settings, std::move(session_id));
  if (!streaming) {
    // The transcription session starts with the dictation's row in the history; without it the
    // words would go nowhere, and the user must see why nothing is being recorded.
    log::warn(SHORTCUT_LOG_TARGET, "dictation refused: {}", streaming.error());
    fail_transcription(app, generation, streaming.error() == storage::db::IN_USE_ERROR);
    return {};
  }

  auto live = go_live(app, generation, settings.dictation_mode, std::move(*streaming));
  if (!live) return std::unexpected(live.error());
  if (!*live) return {};

  panels::panels_of(app).update_companion_visibility(app, settings.show_dictation_bar,
                                                     /*dictation_active=*/true,
                                                     /*force=*/false);
  backends.emit_readiness(app, DictationReadiness::ready());
  state::emit_state(app, DictationPhase::Listening);
  if (const auto pending = (*live)->pending_release_ms) {
    controller::apply_push_to_talk_release(app, *pending);
  }
  return {};
}

bool abort_dictation_start(shell::App& app, uint64_t generation) {
  auto guard = app.state<tarnwick::dictation::AppState>().dictation.lock();
  if (!guard) return true;
  auto& session = **guard;
  if (session.generation() != generation) return false;
  session.transition(DictationEvent::StartAborted);
  return true;
}

}  // namespace tarnwick::dictation::start
