#include "commands/dictation/backends.h"

#include <utility>

#include "../../state.h"  // the app state; a plain "state.h" here finds the dictation state
#include "events.h"
#include "shell/app.h"

namespace tarnwick::commands::dictation::backends {

namespace {

using readiness::DictationReadiness;

constexpr const char* SIGN_IN_TO_DICTATE = "Sign in to dictate";
constexpr const char* NO_MICROPHONE = "No microphone is available in this build.";
constexpr const char* NO_TRANSCRIPTION = "Transcription is not available in this build.";

nlohmann::json readiness_json(const DictationReadiness& readiness) {
  if (readiness.kind == DictationReadiness::Kind::Ready) return {{"kind", "ready"}};
  return {{"kind", "attention"}, {"message", readiness.message}};
}

// Caches an attention notice (Ready forgets it) and broadcasts the readiness.
void cache_and_broadcast(shell::App& app, const DictationReadiness& readiness) {
  if (auto cached = app.state<tarnwick::state::AppState>().readiness.lock()) {
    if (readiness.kind == DictationReadiness::Kind::Ready) {
      (*cached)->reset();
    } else {
      **cached = readiness;
    }
  }
  (void)app.events().emit("dictation:readiness", readiness_json(readiness));
}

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
      .load_settings = [](shell::App&) { return DictationSettings{}; },
      // Without the session store nothing can vouch for a valid session.
      .check_readiness =
          [](shell::App&) {
            return DictationReadiness{DictationReadiness::Kind::Attention, SIGN_IN_TO_DICTATE};
          },
      .show_attention_bubble = cache_and_broadcast,
      .emit_readiness = cache_and_broadcast,
      .capture_sink = [](shell::App&) { return text::focus::DictationSink{}; },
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
