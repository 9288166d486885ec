#pragma once

#include <chrono>
#include <condition_variable>
#include <functional>
#include <future>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "dictation/app_state.h"
#include "platform/accessibility_stand_in.h"
#include "platform/applications_stand_in.h"
#include "platform/audio_input_wav_fed.h"
#include "platform/clipboard_in_memory.h"
#include "platform/dock_stand_in.h"
#include "platform/key_events_stand_in.h"
#include "platform/keychain_in_memory.h"
#include "platform/microphone_permission_stand_in.h"
#include "platform/opener_recording.h"
#include "platform/privacy_settings_recording.h"
#include "platform/screens_stand_in.h"
#include "platform/spaces_stand_in.h"
#include "runtime/clock.h"
#include "shell/app.h"
#include "support/log_capture.h"
#include "support/temp_dir.h"

namespace tarnwick::testing {

// Records what the app sends to pages, for assertions. Thread-safe.
class RecordingTransport final : public shell::Backend {
 public:
  void deliver_event(const shell::Event& event) override;
  void deliver_dialog(const nlohmann::json& dialog) override;
  void on_ready(shell::App&) override {}

  std::vector<shell::Event> events() const;
  // Every dialog shown, oldest first.
  std::vector<nlohmann::json> dialogs() const;
  // Waits until `count` dialogs have been shown in all.
  bool wait_for_dialogs(std::size_t count,
                        std::chrono::milliseconds timeout = std::chrono::seconds(10)) const;
  std::vector<shell::Event> events_named(std::string_view name) const;
  // Waits until an event named `name` has arrived `count` times in all.
  bool wait_for(std::string_view name, std::size_t count = 1,
                std::chrono::milliseconds timeout = std::chrono::seconds(10)) const;
  void clear();

 private:
  mutable std::mutex mutex_;
  mutable std::condition_variable arrived_;
  std::vector<shell::Event> events_;
  std::vector<nlohmann::json> dialogs_;
};

struct TestAppOptions {
  // Register an AppState (with no database) so commands and scopes can reach it.
  bool with_state = true;
  // Start the main loop on a thread of its own, as the real main thread.
  bool run_loop = true;
  // Replaces the built-in updater settings (update host and key).
  std::optional<shell::UpdaterConfig> updater = std::nullopt;
  std::shared_ptr<runtime::Clock> clock = nullptr;  // the system clock when null
  // Hears the windows' events, as the program's own handler does; none when null.
  shell::WindowEventHandler window_event_handler = nullptr;
};

// A real shell::App on a temp HOME with an in-memory keychain and the platform stand-ins (on the
// app's clock), its main loop on a thread of its own, and a recording page transport. Not
// thread-safe itself; the app it holds is.
class TestApp {
 public:
  explicit TestApp(TestAppOptions options = {});
  TestApp(const TestApp&) = delete;
  TestApp& operator=(const TestApp&) = delete;
  ~TestApp();

  shell::App& app() { return *app_; }
  dictation::AppState& state() { return app_->state<dictation::AppState>(); }
  platform::InMemoryKeychain& keychain() { return *keychain_; }
  platform::StandInAccessibility& accessibility() { return *accessibility_; }
  platform::StandInApplications& applications() { return *applications_; }
  platform::StandInKeyEvents& key_events() { return *key_events_; }
  platform::InMemoryClipboard& clipboard() { return *clipboard_; }
  platform::WavFedAudioHost& microphone() { return *microphone_; }
  platform::StandInMicrophonePermission& microphone_permission() { return *microphone_permission_; }
  platform::RecordingOpener& opener() { return *opener_; }
  platform::RecordingPrivacySettings& privacy_settings() { return *privacy_settings_; }
  platform::StandInAdminRights& admin_rights() { return *admin_rights_; }
  // The installed bundle that updates replace; absent until one is installed.
  std::filesystem::path installed_bundle() const {
    return home_.home() / ".local" / "opt" / "TarnWick";
  }
  platform::StandInScreens& screens() { return *screens_; }
  platform::StandInSpaces& spaces() { return *spaces_; }
  platform::StandInDock& dock() { return *dock_; }
  RecordingTransport& pages() { return *transport_; }
  ScopedHome& home() { return home_; }
  LogCapture& logs() { return logs_; }
  // The machine id behind the device hash; removing it makes the hash fail.
  std::filesystem::path machine_id_file() const { return home_.home() / "machine-id"; }

  // Calls a command or shell operation as the page of `window`, served from `origin`, would, and
  // waits for its answer.
  std::expected<nlohmann::json, std::string> invoke(const std::string& command,
                                                    nlohmann::json args = nlohmann::json::object(),
                                                    std::string window = "main",
                                                    shell::PageOrigin origin = {});
  // As `invoke`, without waiting: the answer comes through the future.
  std::future<std::expected<nlohmann::json, std::string>> invoke_later(
      const std::string& command, nlohmann::json args = nlohmann::json::object(),
      std::string window = "main", shell::PageOrigin origin = {});
  // Runs `work` on the main thread and waits for it.
  void on_main(std::function<void()> work);
  // Puts `history` in place as the signed-in account's, opened under `data_root` (the data root of
  // the account signed in now when none is given).
  void use_history(std::shared_ptr<storage::db::Database> history,
                   std::optional<std::filesystem::path> data_root = std::nullopt);

 private:
  ScopedHome home_;
  LogCapture logs_;
  std::shared_ptr<platform::InMemoryKeychain> keychain_;
  std::shared_ptr<platform::StandInAccessibility> accessibility_;
  std::shared_ptr<platform::StandInApplications> applications_;
  std::shared_ptr<platform::StandInKeyEvents> key_events_;
  std::shared_ptr<platform::InMemoryClipboard> clipboard_;
  std::shared_ptr<platform::WavFedAudioHost> microphone_;
  std::shared_ptr<platform::StandInMicrophonePermission> microphone_permission_;
  std::shared_ptr<platform::RecordingOpener> opener_;
  std::shared_ptr<platform::RecordingPrivacySettings> privacy_settings_;
  std::shared_ptr<platform::StandInAdminRights> admin_rights_;
  std::shared_ptr<platform::StandInScreens> screens_;
  std::shared_ptr<platform::StandInSpaces> spaces_;
  std::shared_ptr<platform::StandInDock> dock_;
  std::shared_ptr<RecordingTransport> transport_;
  std::unique_ptr<shell::App> app_;
  std::thread loop_thread_;
};

}  // namespace tarnwick::testing
