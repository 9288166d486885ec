#pragma once

#include <atomic>
#include <expected>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <nlohmann/json.hpp>
#include <optional>
#include <stop_token>
#include <string>
#include <vector>

#include "platform/platform.h"
#include "runtime/clock.h"
#include "runtime/runtime.h"
#include "shell/backend.h"
#include "shell/config.h"
#include "shell/dialogs.h"
#include "shell/event_bus.h"
#include "shell/facility_operations.h"
#include "shell/global_shortcuts.h"
#include "shell/invocation.h"
#include "shell/main_loop.h"
#include "shell/state_registry.h"
#include "shell/store.h"
#include "shell/tray.h"
#include "shell/windows.h"

namespace tarnwick::shell {

class App;

// The events of the application's run loop.
struct RunEvent {
  enum class Kind { Ready, ExitRequested, Exit, Reopen };
  Kind kind;
  std::optional<int> exit_code;  // ExitRequested: the code asked for, if any
  // Reopen: whether a window other than the non-activating panels is shown.
  bool has_visible_windows = false;
  // ExitRequested: set by the handler to keep the app running.
  bool* prevent_exit = nullptr;
};

// The events of one window that the program may act on.
struct WindowEvent {
  enum class Kind { Focused, CloseRequested };
  Kind kind;
  bool focused = false;  // Focused: gained (true) or lost (false)
  // CloseRequested: set by the handler to keep the window; otherwise it is destroyed.
  bool* prevent_close = nullptr;
};

// A page's call reaches the program through this; false means "not one of ours".
using CommandHandler = std::function<bool(App&, Invocation&)>;
using SetupStep = std::function<std::expected<void, std::string>(App&)>;
// What is left of a setup step that had to wait on something outside the program.
using SetupRest = std::move_only_function<std::expected<void, std::string>(App&)>;
using RunEventHandler = std::function<void(App&, RunEvent&)>;
using WindowEventHandler = std::function<void(App&, std::string_view label, WindowEvent&)>;
// A verb of the headless control channel that drives a stand-in.
using ControlHandler =
    std::function<std::expected<nlohmann::json, std::string>(const nlohmann::json&)>;

// The application handle: the desktop shell's facilities for the rest of the program. It lives
// for the whole process once built. Thread-safe unless a method says otherwise.
class App {
 public:
  App(const App&) = delete;
  App& operator=(const App&) = delete;
  ~App();

  const AppConfig& config() const { return config_; }
  runtime::Runtime& runtime() { return *runtime_; }
  runtime::Clock& clock() { return *clock_; }
  MainLoop& loop() { return loop_; }
  EventBus& events() { return events_; }
  StoreRegistry& stores() { return stores_; }
  WindowRegistry& windows() { return windows_; }
  Dialogs& dialogs() { return dialogs_; }
  GlobalShortcuts& global_shortcuts() { return global_shortcuts_; }
  TrayRegistry& trays() { return trays_; }
  platform::Platform& platform() { return platform_; }
  // What the windows, the pages and the desktop's facilities stand on.
  Backend& backend() { return *backend_; }
  // The shell operations this backend answers to the pages.
  FacilityOperations& facility_operations() { return facility_operations_; }
  // The key the pages of this launch must send with every call.
  const std::string& page_key() const { return page_key_; }
  // The appearance the pages last asked for: "light", "dark", or none to follow the system.
  std::optional<std::string> theme() const;
  void set_theme(std::optional<std::string> theme);
  // How often the pages asked to restart the program (the headless backend only counts them).
  int restart_requests() const { return restart_requests_.load(); }
  void request_restart() { ++restart_requests_; }
  // Stopped when the app shuts down: long waits in tasks use it.
  std::stop_token shutdown_token() const { return shutdown_.get_token(); }

  template <typename T>
  bool manage(std::shared_ptr<T> value) {
    return states_.manage(std::move(value));
  }
  template <typename T>
  std::shared_ptr<T> try_state() const {
    return states_.try_get<T>();
  }
  // REQUIRES: a T was registered; reaching state that does not exist is a bug.
  template <typename T>
  T& state() const {
    auto value = states_.try_get<T>();
    if (!value) fatal_missing_state(typeid(T).name());
    return *value;
  }

  std::expected<std::filesystem::path, std::string> app_data_dir() const;
  std::expected<std::filesystem::path, std::string> app_log_dir() const;
  // Where the program's bundled resources are: the folder holding the executable.
  std::expected<std::filesystem::path, std::string> resource_dir() const;

  // Facilities in the order they were registered with the builder.
  const std::vector<std::string>& facilities() const { return facilities_; }

  // Routes one page call: a call without this launch's page key is dropped unanswered; shell
  // operations and calls from pages of other origins must be admitted by the config's authority;
  // unknown names are rejected with "Command {} not found".
  void invoke(Invocation invocation);

  void register_control(std::string verb, ControlHandler handler);
  std::expected<nlohmann::json, std::string> control(std::string_view verb,
                                                     const nlohmann::json& args);

  // Asks the run loop to end with `code`; the run-event handler hears ExitRequested with it.
  void exit(int code);
  // Asks the run loop to end without a code, as closing the last page or ending input does.
  void request_exit();
  // Sends a run event such as Reopen through the handler, on the main thread.
  void send_run_event(RunEvent::Kind kind);
  // Plays an event of the window `label` on the main thread, as the desktop would: the window
  // handler hears it, then a close request that it did not prevent destroys the window.
  void send_window_event(std::string label, WindowEvent event);

  // Runs the setup step on the main thread, then the loop until exit. Gives the exit code.
  // Must be called on the thread that becomes the main thread.
  int run(RunEventHandler handler);
  // For a setup step that must wait on something outside the program before it can go on: the
  // app is not ready when the step returns, but only once `finish_setup` has run the rest.
  // Meanwhile the loop runs (dialogs are shown) while the pages stay unloaded and no Ready event
  // is sent. REQUIRES: called by the setup step, on the main thread.
  void defer_setup();
  // Runs the `rest` of a deferred setup on the main thread: on success the app becomes ready as
  // after a setup step; with an error it ends as a failed setup does. Any thread; dropped unrun
  // once the loop has ended.
  void finish_setup(SetupRest rest);

 private:
  friend class Builder;
  App(AppConfig config, platform::Platform platform, std::shared_ptr<runtime::Clock> clock);

  [[noreturn]] static void fatal_missing_state(const char* type_name);
  void handle_exit_request(std::optional<int> code);
  // The setup's outcome, on the main thread: the app becomes ready, unless the setup was deferred,
  // or ends with the error.
  void end_setup(std::expected<void, std::string> outcome);

  AppConfig config_;
  platform::Platform platform_;
  std::shared_ptr<runtime::Clock> clock_;
  std::vector<std::string> facilities_;
  CommandHandler command_handler_;
  SetupStep setup_;
  bool setup_deferred_ = false;  // main thread only
  std::shared_ptr<Backend> backend_;
  RunEventHandler run_event_handler_;
  WindowEventHandler window_event_handler_;
  int exit_code_ = 0;
  const std::string page_key_;
  FacilityOperations facility_operations_;
  mutable std::mutex theme_mutex_;
  std::optional<std::string> theme_;
  std::atomic<int> restart_requests_ = 0;

  MainLoop loop_;
  StateRegistry states_;
  StoreRegistry stores_;
  WindowRegistry windows_;
  EventBus events_;
  Dialogs dialogs_;
  GlobalShortcuts global_shortcuts_;
  TrayRegistry trays_;
  std::mutex controls_mutex_;
  std::map<std::string, ControlHandler, std::less<>> controls_;
  std::stop_source shutdown_;
  // Last: its threads finish their jobs before the members those jobs use are destroyed.
  std::unique_ptr<runtime::Runtime> runtime_;
};

// Collects the facilities, the command handler and the setup step, then builds the App.
class Builder {
 public:
  Builder& facility(std::string name);
  Builder& invoke_handler(CommandHandler handler);
  Builder& setup(SetupStep step);
  Builder& window_event_handler(WindowEventHandler handler);
  // The backend the app stands on; without one the pages reach nothing and the windows live in
  // the registry only.
  Builder& backend(std::shared_ptr<Backend> backend);
  Builder& platform(platform::Platform platform);
  Builder& clock(std::shared_ptr<runtime::Clock> clock);

  std::expected<std::unique_ptr<App>, std::string> build(AppConfig config);

 private:
  std::vector<std::string> facilities_;
  CommandHandler command_handler_;
  SetupStep setup_;
  WindowEventHandler window_event_handler_;
  std::shared_ptr<Backend> backend_;
  std::optional<platform::Platform> platform_;
  std::shared_ptr<runtime::Clock> clock_;
};

}  // namespace tarnwick::shell
