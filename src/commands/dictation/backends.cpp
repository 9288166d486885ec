#include "commands/dictation/backends.h"

#include <utility>

#include "shell/app.h"
#include "storage/settings.h"

namespace tarnwick::commands::dictation::backends {

namespace {

constexpr const char* NO_MICROPHONE = "No microphone is available in this build.";
constexpr const char* NO_TRANSCRIPTION = "Transcription is not available in this build.";

// A recorder that has no microphone to open.
class AbsentRecorder final : public RecorderHandle {
 public:
  std::expected<void, std::string> start(shell::App&, std::optional<std::string>) override {
    return std::unexpected(std::string(NO_MICROPHONE));
  }
  void set_paused(bool) override {}
  void cancel() && override {}
  std::expected<void, std::string> finish_in_background(OnRecorded, OnFailed) && override {
    return std::unexpected(std::string(NO_MICROPHONE));
  }
};

}  // namespace

DictationBackends production_backends() {
  return DictationBackends{
      .load_settings =
          [](shell::App& app) {
            auto settings = storage::settings::load_settings(app);
            return DictationSettings{settings.dictation_mode, settings.show_dictation_bar,
                                     std::move(settings.input_device)};
          },
      .check_readiness = readiness::check_dictation_readiness,
      .show_attention_bubble = readiness::show_attention_bubble,
      .emit_readiness = readiness::emit_readiness,
      .capture_sink = text::focus::DictationSink::capture,
      // The permission is asked of the system when the recorder opens the microphone.
      .prepare_microphone = [](shell::App&) { return true; },
      .prepare_capture =
          [](shell::App&, std::filesystem::path) {
            return DictationCapture{
                std::make_unique<AbsentRecorder>(),
                [](DictationSettings, std::string)
                    -> std::expected<std::unique_ptr<TranscriptionHandle>, std::string> {
                  return std::unexpected(std::string(NO_TRANSCRIPTION));
                }};
          },
      .hide_review_panel = [](shell::App&) {},
      .hide_companion = [](shell::App&) {},
      .update_companion_visibility = [](shell::App&, const DictationSettings&, bool, bool) {},
  };
}

void register_backends(shell::App& app) {
  if (!app.try_state<DictationBackends>()) {
    app.manage(std::make_shared<DictationBackends>(production_backends()));
  }
}

const DictationBackends& backends_of(shell::App& app) {
  register_backends(app);
  return *app.try_state<DictationBackends>();
}

}  // namespace tarnwick::commands::dictation::backends
