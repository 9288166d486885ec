#pragma once

#include <expected>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "commands/dictation/dictation_settings.h"
#include "commands/dictation/readiness.h"
#include "commands/dictation/recorder_handle.h"
#include "commands/dictation/transcription_handle.h"
#include "text/focus.h"

namespace tarnwick::shell {
class App;
}

namespace tarnwick::commands::dictation::backends {

// Starts the transcription session of one dictation on the segments of the recorder it was made
// with, under the recording-session id. Gives the session's error text when it cannot start.
using StartTranscription =
    std::move_only_function<std::expected<std::unique_ptr<TranscriptionHandle>, std::string>(
        DictationSettings settings, std::string session_id)>;

// The two halves of one dictation's capture, made together because they share the segment
// channel, which the controller never touches: the recorder (not started yet) that writes the
// segment files into the folder, and the starter of the transcription session that consumes them.
struct DictationCapture {
  std::unique_ptr<RecorderHandle> recorder;
  StartTranscription start_transcription;
};

// What the dictation controller calls in the modules around it. Registered once in the app's
// state registry (`app.manage`) at start-up, by `register_backends`; tests register fakes instead.
// Every member is set. Immutable once registered; the members are called from any thread.
struct DictationBackends {
  // Settings: the current settings (storage::settings::load_settings). Never fails.
  std::function<DictationSettings(shell::App&)> load_settings;

  // Readiness: whether the user may dictate now (check_dictation_readiness).
  std::function<readiness::DictationReadiness(shell::App&)> check_readiness;
  // Readiness: caches a notice, brings up the companion bar and broadcasts the notice
  // (show_attention_bubble). Not called on the main thread.
  std::function<void(shell::App&, const readiness::DictationReadiness&)> show_attention_bubble;
  // Readiness: caches (Ready: forgets) and broadcasts "dictation:readiness" (emit_readiness).
  std::function<void(shell::App&, const readiness::DictationReadiness&)> emit_readiness;

  // Focus capture: where the text of a dictation starting now must go (DictationSink::capture).
  // Waits at most 250 ms for the main thread; not called on it.
  std::function<text::focus::DictationSink(shell::App&)> capture_sink;

  // Microphone permission: false when the user refused the microphone; the settings pane has
  // then been opened (prepare_microphone_for_dictation).
  std::function<bool(shell::App&)> prepare_microphone;
  // Recorder and streaming transcription: the recorder for `folder` and its transcription starter.
  std::function<DictationCapture(shell::App&, std::filesystem::path folder)> prepare_capture;

  // Overlay and panels: posts the hiding of the review panel (review_panel::hide_review_panel).
  std::function<void(shell::App&)> hide_review_panel;
  // Overlay and panels: shows the review panel and waits for the main thread without a time limit
  // (review_panel::show_review_panel). Gives the reason it could not be shown. Not called on the
  // main thread.
  std::function<std::expected<void, std::string>(shell::App&)> show_review_panel;
  // Overlay and panels: posts the hiding of the companion bar (bubble::hide_companion).
  std::function<void(shell::App&)> hide_companion;
  // Overlay and panels: shows the companion bar and waits for the main thread without a time limit
  // (bubble::show_companion). Gives the reason it could not be shown. Not called on the main
  // thread.
  std::function<std::expected<void, std::string>(shell::App&)> show_companion;
  // Overlay and panels: shows the companion bar when `force`, or when `active` and the
  // "showDictationBar" setting is on; hides it otherwise (bubble::update_companion_visibility).
  std::function<void(shell::App&, const DictationSettings&, bool active, bool force)>
      update_companion_visibility;
};

// The backends this build has. Where the module behind a member is not part of the build yet, the
// member says so honestly: the panels are only made visible or hidden, without placement.
DictationBackends production_backends();

// Registers the production backends unless backends are registered already.
void register_backends(shell::App& app);

// The registered backends; the production ones when none were registered.
const DictationBackends& backends_of(shell::App& app);

}  // namespace tarnwick::commands::dictation::backends
