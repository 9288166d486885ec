/*
 * Test harness that runs a real app whose dictation controller reaches the outside world only
 * through fakes. DictationWorld holds what those fakes answer and what they count; fake_backends
 * and fake_panels build callbacks that each lock it, take their answer and record the call.
 * prepare_capture opens a fresh CaptureRecord per capture and hands back a FakeRecorder plus a
 * factory for a FakeTranscription on that same record. DictationHarness installs both into a
 * TestApp driven by a manual clock, then lets a test press shortcuts on the main thread, inspect
 * the world and the session under their locks, and wait for broadcasts or idle tasks.
 */
#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "dictation/backends.h"
#include "dictation/controller.h"
#include "dictation/state.h"
#include "dictation_fakes.h"
#include "support/fake_panels.h"
#include "support/test_app.h"

namespace tarnwick::testing {

// What the fake backends answer and what they were asked. Thread-safe through `mutex`.
struct DictationWorld {
  // Guards every other field; the fake backends, the fake panels and DictationHarness::world all
  // take it.
  std::mutex mutex;
  dictation::DictationSettings settings;
  dictation::readiness::DictationReadiness readiness;  // Ready
  bool microphone_allowed = true;
  // When true, load_settings throws std::runtime_error instead of returning settings.
  bool settings_throw = false;
  // Applied to every new capture before the recorder is started.
  std::function<void(CaptureRecord&)> prepare_next = [](CaptureRecord&) {};
  // One entry per prepare_capture call, in order; DictationHarness::capture indexes into it.
  std::vector<std::shared_ptr<CaptureRecord>> captures;
  int review_panel_hides = 0;
  // How often the review panel had been hidden when the paste target was last captured.
  std::optional<int> review_panel_hides_at_capture;
  int companion_hides = 0;
  int companion_shows = 0;
  std::optional<std::string> companion_show_failure;
  int review_panel_shows = 0;
  std::optional<std::string> review_panel_show_failure;
  // Runs while the review panel is being shown, outside the world's lock.
  std::function<void()> on_review_panel_show = [] {};
  std::vector<bool> companion_updates_showing_bar;
  std::vector<dictation::readiness::DictationReadiness> attention_shown;
  int readiness_emits = 0;
};

inline dictation::backends::DictationBackends fake_backends(std::shared_ptr<DictationWorld> world) {
  using namespace dictation;
  // Runs `change` on the world under its mutex and returns whatever `change` returns; each backend
  // callback goes through it. It holds the world by shared_ptr, so the world lives as long as the
  // backends do.
  auto locked = [world](auto change) {
    std::lock_guard lock(world->mutex);
    return change(*world);
  };
  return backends::DictationBackends{
      .load_settings =
          [locked](shell::App&) {
            return locked([](DictationWorld& w) {
              if (w.settings_throw) throw std::runtime_error("settings store exploded");
              return w.settings;
            });
          },
      .check_readiness =
          [locked](shell::App&) { return locked([](DictationWorld& w) { return w.readiness; }); },
      .show_attention_bubble =
          [locked](shell::App&, const readiness::DictationReadiness& notice) {
            locked([&](DictationWorld& w) { w.attention_shown.push_back(notice); });
          },
      .emit_readiness =
          [locked](shell::App&, const readiness::DictationReadiness&) {
            locked([](DictationWorld& w) { ++w.readiness_emits; });
          },
      .capture_sink =
          [locked](shell::App&) {
            // Records the hide count at this moment, so a test can check that the review panel was
            // hidden before the paste target was taken.
            locked(
                [](DictationWorld& w) { w.review_panel_hides_at_capture = w.review_panel_hides; });
            return text::focus::DictationSink{};
          },
      .prepare_microphone =
          [locked](shell::App&) {
            return locked([](DictationWorld& w) { return w.microphone_allowed; });
          },
      .prepare_capture =
          [locked](shell::App&, std::filesystem::path folder) {
            auto record = std::make_shared<CaptureRecord>();
            // Copies prepare_next out and releases the world lock before running it, so this path
            // never holds the world and capture locks together.
            auto prepare = locked([&](DictationWorld& w) {
              w.captures.push_back(record);
              return w.prepare_next;
            });
            record->note([&](CaptureRecord& r) {
              prepare(r);
              r.folder = folder.string();
            });
            return backends::DictationCapture{
                std::make_unique<FakeRecorder>(record),
                // The folder is <data root>/History/RecordingSessions/<session>.
                [record, data_root = folder.parent_path().parent_path().parent_path()](
                    DictationSettings, std::string session_id)
                    -> std::expected<std::unique_ptr<TranscriptionHandle>, std::string> {
                  // Read when the transcription is started, not when the capture is made, so a
                  // test may set the failure after the capture has begun.
                  auto failure = record->read<std::optional<std::string>>(
                      [](const CaptureRecord& r) { return r.transcription_start_failure; });
                  if (failure) return std::unexpected(*failure);
                  return std::make_unique<FakeTranscription>(record, std::move(session_id),
                                                             data_root);
                }};
          },
  };
}

// Panels that count what the dictation asked of them in the world.
inline std::shared_ptr<FakePanels> fake_panels(std::shared_ptr<DictationWorld> world) {
  return std::make_shared<FakePanels>([world](shell::App&, std::string_view operation,
                                              panels::PanelWindow window,
                                              bool showing) -> std::expected<void, std::string> {
    using panels::PanelWindow;
    // Defaults to a no-op; only showing the review panel swaps in the world's hook.
    std::function<void()> hook = [] {};
    std::optional<std::string> failure;
    {
      std::lock_guard lock(world->mutex);
      auto& w = *world;
      // An operation that matches none of these branches is counted nowhere and succeeds.
      if (operation == "update_companion_visibility") {
        w.companion_updates_showing_bar.push_back(showing);
      } else if (operation == "hide" && window == PanelWindow::ReviewPanel) {
        ++w.review_panel_hides;
      } else if (operation == "hide" && window == PanelWindow::CompanionBar) {
        ++w.companion_hides;
      } else if (operation == "show" && window == PanelWindow::CompanionBar) {
        ++w.companion_shows;
        // A stored failure is still counted as a show before it is returned.
        failure = w.companion_show_failure;
      } else if (operation == "show" && window == PanelWindow::ReviewPanel) {
        ++w.review_panel_shows;
        hook = w.on_review_panel_show;
        failure = w.review_panel_show_failure;
      }
    }
    // Runs after the lock is released, so the hook may lock the world again.
    hook();
    if (failure) return std::unexpected(*failure);
    return {};
  });
}

// A real app on a manual clock whose dictation controller talks to fake backends.
class DictationHarness {
 public:
  DictationHarness()
      : clock_(std::make_shared<runtime::ManualClock>()), test_(TestAppOptions{.clock = clock_}) {
    test_.app().manage(
        std::make_shared<dictation::backends::DictationBackends>(fake_backends(world_)));
    panels::register_panels(test_.app(), fake_panels(world_));
  }

  shell::App& app() { return test_.app(); }
  TestApp& test() { return test_; }
  runtime::ManualClock& clock() { return *clock_; }

  template <typename F>
  auto world(F look) {
    // look runs under the world mutex, which is not recursive, so it must not call world, capture
    // or capture_count itself.
    std::lock_guard lock(world_->mutex);
    return look(*world_);
  }
  template <typename F>
  auto session(F look) {
    auto guard = test_.state().dictation.lock();
    // look runs while the app's dictation lock is held.
    return look(**guard);
  }
  dictation::state::DictationPhase phase() {
    return session([](auto& s) { return s.phase(); });
  }
  std::shared_ptr<CaptureRecord> capture(std::size_t index) {
    // at throws std::out_of_range when fewer captures exist.
    return world([&](DictationWorld& w) { return w.captures.at(index); });
  }
  std::size_t capture_count() {
    return world([](DictationWorld& w) { return w.captures.size(); });
  }

  void shortcut(dictation::mode::DictationMode dictation_mode, dictation::mode::KeyState key) {
    test_.on_main(
        [&] { dictation::controller::handle_shortcut_on_main(app(), dictation_mode, key); });
  }

  // The "dictation:state" payloads so far, in order.
  std::vector<nlohmann::json> states() {
    std::vector<nlohmann::json> payloads;
    for (const auto& event : test_.pages().events_named("dictation:state"))
      payloads.push_back(event.payload);
    return payloads;
  }
  // Waits until `count` "dictation:state" events have been sent in all.
  bool wait_states(std::size_t count) { return test_.pages().wait_for("dictation:state", count); }
  // Waits for the runtime's tasks. REQUIRES: no task sleeps on the manual clock.
  void settle() { app().runtime().wait_idle_for_testing(); }
  // Lets the error display's delayed reset run.
  void pass_error_delay() {
    // Waits for one sleeper on the manual clock before moving it two seconds, so the advance
    // reaches a reset that is already waiting.
    clock_->wait_for_sleepers(1);
    clock_->advance(std::chrono::seconds(2));
  }

 private:
  std::shared_ptr<DictationWorld> world_ = std::make_shared<DictationWorld>();
  std::shared_ptr<runtime::ManualClock> clock_;
  TestApp test_;
};

inline nlohmann::json state_payload(std::string_view state,
                                    std::optional<std::string_view> message = std::nullopt) {
  // A missing message becomes JSON null, matching payloads such as {"state": "cleaning",
  // "message": null}.
  return {{"state", state},
          {"message", message ? nlohmann::json(*message) : nlohmann::json(nullptr)}};
}

}  // namespace tarnwick::testing
