/*
 * Assembles the production dictation backends and registers them in the app's state only when
 * nothing of that type is there yet, so fakes registered earlier take precedence.
 */
#include "dictation/backends.h"

#include <utility>

#include "audio/mic_permission/macos.h"
#include "dictation/capture.h"
#include "shell/app.h"
#include "storage/settings.h"

namespace tarnwick::dictation::backends {

DictationBackends production_backends() {
  return DictationBackends{
      .load_settings =
          [](shell::App& app) {
            auto settings = storage::settings::load_settings(app);
            // Only the three dictation fields of the full settings are kept; the input device is
            // moved out of the local copy.
            return DictationSettings{settings.dictation_mode, settings.show_dictation_bar,
                                     std::move(settings.input_device)};
          },
      .check_readiness = readiness::check_dictation_readiness,
      .show_attention_bubble = readiness::show_attention_bubble,
      .emit_readiness = readiness::emit_readiness,
      .capture_sink = text::focus::DictationSink::capture,
      .prepare_microphone = audio::mic_permission::macos::prepare_microphone_for_dictation,
      .prepare_capture = capture::prepare_capture,
  };
}

void register_backends(shell::App& app) {
  if (!app.try_state<DictationBackends>()) {
    app.manage(std::make_shared<DictationBackends>(production_backends()));
  }
}

const DictationBackends& backends_of(shell::App& app) {
  // Registering first is what lets the dereference below count on finding a value.
  register_backends(app);
  return *app.try_state<DictationBackends>();
}

}  // namespace tarnwick::dictation::backends
