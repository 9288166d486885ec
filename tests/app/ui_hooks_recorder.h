/*
 * Stands in for the app's UI hooks and panels in tests. install registers fake panels and a
 * UiHooks set whose callbacks each append a Call to one list under a mutex. Each Call is tagged
 * with the injected clock's time and whether the app's main loop was current. Tests read the list
 * through calls, names, count or the blocking wait_for, which wakes on the condition variable that
 * each record signals. The two onboarding hooks also return answers set beforehand with
 * set_onboarding.
 */
#pragma once

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "main_window/ui_hooks.h"
#include "runtime/clock.h"
#include "shell/app.h"
#include "support/fake_panels.h"

namespace tarnwick::testing {

// UiHooks and panels that only record which hook ran, when (on the given clock) and whether on the
// main thread. The onboarding answers are set by the test. Thread-safe.
class UiHooksRecorder {
 public:
  // at is read from the injected clock, so with a manual clock it moves only when the test
  // advances it.
  struct Call {
    std::string hook;
    runtime::Clock::Instant at;
    bool on_main_thread;
  };

  explicit UiHooksRecorder(runtime::Clock& clock) : clock_(clock) {}

  // Registers the recording hooks and panels with `app`; call before anything reaches for them.
  void install(shell::App& app) {
    panels::register_panels(
        app, std::make_shared<FakePanels>([this](shell::App& app, std::string_view operation,
                                                 panels::PanelWindow window,
                                                 bool) -> std::expected<void, std::string> {
          record(panel_call_name(operation, window), app);
          return {};
        }));
    // Builds one recording callback per hook name. The const char* is kept as a pointer, and every
    // caller here passes a string literal that lives for the whole program.
    auto recording = [this](const char* hook) {
      return [this, hook](shell::App& app) { record(hook, app); };
    };
    app.manage(std::make_shared<ui_hooks::UiHooks>(ui_hooks::UiHooks{
        .show_main = recording("show_main"),
        .hide_main = recording("hide_main"),
        .toggle_main = recording("toggle_main"),
        .request_update_check = recording("request_update_check"),
        .onboarding_completed =
            [this](shell::App& app) {
              // record takes and releases the lock itself, so the answer is read under a second,
              // separate lock rather than a nested one.
              record("onboarding_completed", app);
              std::lock_guard lock(mutex_);
              return completed_;
            },
        .onboarding_saved_step =
            [this](shell::App& app) {
              record("onboarding_saved_step", app);
              std::lock_guard lock(mutex_);
              return saved_step_;
            },
        .show_onboarding_window = recording("show_onboarding_window"),
        .show_whats_new_window_if_needed = recording("show_whats_new_window_if_needed"),
    }));
  }

  // The panel calls under the names the start-up and quit tests know them by.
  static std::string panel_call_name(std::string_view operation, panels::PanelWindow window) {
    using panels::PanelWindow;
    // The screen observer call gets a name of its own. Other operations get a suffix for their
    // window, and a window value outside the three cases keeps the bare operation name.
    if (operation == "observe_screens") return "register_overlay_observers";
    const std::string verb(operation);
    switch (window) {
      case PanelWindow::Overlay:
        return verb + "_notch_overlay";
      case PanelWindow::CompanionBar:
        return verb + "_companion";
      case PanelWindow::ReviewPanel:
        return verb + "_review_panel";
    }
    return verb;
  }

  void set_onboarding(bool completed, std::optional<std::string> saved_step) {
    std::lock_guard lock(mutex_);
    completed_ = completed;
    saved_step_ = std::move(saved_step);
  }

  std::vector<Call> calls() const {
    // Returns a copy taken under the lock, so names and count iterate without holding it while
    // other threads record.
    std::lock_guard lock(mutex_);
    return calls_;
  }
  std::vector<std::string> names() const {
    std::vector<std::string> names;
    for (const auto& call : calls()) names.push_back(call.hook);
    return names;
  }
  std::size_t count(const std::string& hook) const {
    std::size_t found = 0;
    for (const auto& call : calls()) found += call.hook == hook;
    return found;
  }
  // Waits until `hook` has run; its first call, or none after 10 s.
  std::optional<Call> wait_for(const std::string& hook) const {
    std::unique_lock lock(mutex_);
    std::optional<Call> found;
    // On every wake-up the predicate rescans the whole list under the lock and keeps the earliest
    // matching call; if 10 s pass without a match, found stays empty.
    changed_.wait_for(lock, std::chrono::seconds(10), [&] {
      for (const auto& call : calls_) {
        if (call.hook == hook) {
          found = call;
          return true;
        }
      }
      return false;
    });
    return found;
  }

 private:
  void record(std::string hook, shell::App& app) {
    {
      std::lock_guard lock(mutex_);
      calls_.push_back({hook, clock_.now(), app.loop().is_current()});
    }
    // Notifies after the lock is released, so woken waiters can take it at once.
    changed_.notify_all();
  }

  // Held by reference, so the clock must outlive the recorder, as in TrayTest, where the clock is
  // declared first.
  runtime::Clock& clock_;
  mutable std::mutex mutex_;
  mutable std::condition_variable changed_;
  std::vector<Call> calls_;
  // Until set_onboarding is called, the recorder reports onboarding as not completed, with no
  // saved step.
  bool completed_ = false;
  std::optional<std::string> saved_step_;
};

}  // namespace tarnwick::testing
