#pragma once

#include <expected>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "dictation/dictation_settings.h"
#include "dictation/readiness.h"
#include "dictation/recorder_handle.h"
#include "dictation/transcription_handle.h"
#include "text/focus.h"

namespace tarnwick::shell {
class App;
}

namespace tarnwick::dictation::backends {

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
};

// The backends this build has.
DictationBackends production_backends();

// Registers the production backends unless backends are registered already.
void register_backends(shell::App& app);

// The registered backends; the production ones when none were registered.
const DictationBackends& backends_of(shell::App& app);

}  // namespace tarnwick::dictation::backends
