/*
 * The application handle: it wires the shell's registries, event bus and dialogs to a backend,
 * runs the setup step and the main loop, and routes page calls. The constructor's lambdas test
 * `backend_` on each call, because `Builder::build` sets it only after construction. `run` posts
 * the setup onto the loop, and `end_setup` then sends Ready, waits for `finish_setup` when the
 * setup was deferred, or ends with code 1. Exit requests, run events and window events are all
 * posted to the loop, so their handlers always run on the main thread.
 */
#include "shell/app.h"

#include <fmt/format.h>

#include <cassert>
#include <cstdio>
#include <cstdlib>
#include <utility>

#include "base/log.h"
#include "shell/controls.h"
#include "shell/page_key.h"
#include "shell/page_operations.h"
#include "shell/paths.h"
#include "shell/window_reports.h"

namespace tarnwick::shell {

namespace {
constexpr std::string_view LOG_TARGET = "tarnwick_lib::shell";
}  // namespace

App::App(AppConfig config, platform::Platform platform, std::shared_ptr<runtime::Clock> clock)
    : config_(std::move(config)),
      platform_(std::move(platform)),
      clock_(std::move(clock)),
      page_key_(make_page_key()),
      stores_([this] { return app_data_dir(); }),
      events_(
          [this](const Event& event) {
            if (backend_) backend_->deliver_event(event);
          },
          [this](std::string_view label) { return windows_.exists(label); }),
      dialogs_([this](const nlohmann::json& dialog) {
        if (backend_) backend_->deliver_dialog(dialog);
      }),
      runtime_(std::make_unique<runtime::Runtime>()) {
  // Gives every app an authority, so `invoke` can dereference it without a check.
  if (!config_.authority) config_.authority = std::make_shared<const CommandAuthority>();
  // The config's windows exist in the registry from the start; `Backend::realize_window` leaves
  // any label already present as it is.
  for (const auto& window : config_.windows) windows_.create(window);
  // Assigned into the map, so a later registration under the same verb replaces this one.
  register_control("dialog.answer",
                   [this](const nlohmann::json& args) { return dialogs_.answer(args); });
  controls::register_shell_controls(*this);
  register_page_operations(*this);
  report_window_moves(*this);
}

// The stop is requested before the runtime drains, so tasks waiting on `shutdown_token` can return
// instead of holding up the drain.
App::~App() {
  if (backend_) backend_->shutdown();
  shutdown_.request_stop();
  // The runtime stays reachable while its pools drain: a finishing task may still spawn.
  runtime_->shutdown();
}

// Aborts rather than throws, so no caller can carry on with missing state; the printed name is
// whatever `typeid` gives for the type.
void App::fatal_missing_state(const char* type_name) {
  std::fprintf(stderr, "state not managed: %s was used before it was registered\n", type_name);
  std::abort();
}

std::expected<std::filesystem::path, std::string> App::app_data_dir() const {
  return paths::app_data_dir(config_.identifier);
}

std::expected<std::filesystem::path, std::string> App::app_log_dir() const {
  return paths::app_log_dir(config_.identifier);
}

std::expected<std::filesystem::path, std::string> App::resource_dir() const {
  return paths::resource_dir();
}

// The key check comes first, so an unkeyed call never reaches the authority and gets no answer at
// all.
void App::invoke(Invocation invocation) {
  if (!page_key_matches(page_key_, invocation.key)) {
    // Unanswered on purpose: whoever sent it learns nothing, not even that the name exists.
    log::warn(LOG_TARGET, "dropped a page call of {} from window {} without this launch's key",
              invocation.command, invocation.window);
    return;
  }
  const CommandAuthority& authority = *config_.authority;
  // Computed before admission, so a shell operation goes to `facility_operations_` whether or not
  // the origin passed unchecked.
  const bool operation = CommandAuthority::is_facility_operation(invocation.command);
  if (!authority.passes_unchecked(invocation.command, invocation.origin)) {
    // A call without a webview label is judged as coming from its window's label.
    const std::string& webview =
        invocation.webview.empty() ? invocation.window : invocation.webview;
    auto admitted =
        authority.admit(invocation.command, invocation.window, webview, invocation.origin);
    if (!admitted) {
      invocation.responder.reject(std::move(admitted.error()));
      return;
    }
  }
  // With no command handler set, every non-operation call counts as unanswered and is rejected as
  // not found.
  const bool answered = operation ? facility_operations_.run(*this, invocation)
                                  : command_handler_ && command_handler_(*this, invocation);
  if (answered) return;
  invocation.responder.reject(fmt::format("Command {} not found", invocation.command));
}

std::optional<std::string> App::theme() const {
  std::lock_guard lock(theme_mutex_);
  return theme_;
}

void App::set_theme(std::optional<std::string> theme) {
  std::lock_guard lock(theme_mutex_);
  theme_ = std::move(theme);
}

void App::register_control(std::string verb, ControlHandler handler) {
  std::lock_guard lock(controls_mutex_);
  controls_[std::move(verb)] = std::move(handler);
}

// The handler is copied under the lock and called outside it, so a handler may itself register or
// call controls without deadlocking on the non-recursive mutex.
std::expected<nlohmann::json, std::string> App::control(std::string_view verb,
                                                        const nlohmann::json& args) {
  ControlHandler handler;
  {
    std::lock_guard lock(controls_mutex_);
    const auto it = controls_.find(verb);
    if (it == controls_.end()) return std::unexpected(fmt::format("unknown control {}", verb));
    handler = it->second;
  }
  return handler(args);
}

void App::exit(int code) {
  (void)loop_.post([this, code] { handle_exit_request(code); });
}

void App::request_exit() {
  (void)loop_.post([this] { handle_exit_request(std::nullopt); });
}

// Visibility is read on the main thread when the event is handled, not when it is sent.
void App::send_run_event(RunEvent::Kind kind) {
  (void)loop_.post([this, kind] {
    RunEvent event{kind, std::nullopt, windows_.any_visible_except_panels(), nullptr};
    if (run_event_handler_) run_event_handler_(*this, event);
  });
}

void App::send_window_event(std::string label, WindowEvent event) {
  // The registry hears focus changes in the order the desktop reports them, at once: applied
  // later, the echo of a focus the window has already lost again would read as a request for it
  // and bring the window back over the one the user just chose.
  if (event.kind == WindowEvent::Kind::Focused) {
    windows_.update(label, [&](WindowState& window) { window.focused = event.focused; });
  }
  (void)loop_.post([this, label = std::move(label), event]() mutable {
    bool prevented = false;
    if (event.kind == WindowEvent::Kind::Focused) {
      (void)events_.emit_to(label, WINDOW_FOCUS_CHANGED_EVENT, event.focused);
    } else {
      event.prevent_close = &prevented;
    }
    if (window_event_handler_) window_event_handler_(*this, label, event);
    if (event.kind == WindowEvent::Kind::CloseRequested && !prevented) windows_.close(label);
  });
}

// The handler hears ExitRequested first and may set `prevented` to keep the loop running;
// otherwise Exit follows. The code defaults to 0, so `exit(3)` ends with 3 and `request_exit()`
// ends with 0.
void App::handle_exit_request(std::optional<int> code) {
  bool prevented = false;
  RunEvent request{RunEvent::Kind::ExitRequested, code, windows_.any_visible(), &prevented};
  if (run_event_handler_) run_event_handler_(*this, request);
  if (prevented) return;
  RunEvent exit_event{RunEvent::Kind::Exit, code, false, nullptr};
  if (run_event_handler_) run_event_handler_(*this, exit_event);
  exit_code_ = code.value_or(0);
  shutdown_.request_stop();
  loop_.quit();
}

void App::end_setup(std::expected<void, std::string> outcome) {
  assert(loop_.is_current());
  // A failed setup ends the loop with code 1 and sends neither Ready nor Exit to the run-event
  // handler.
  if (!outcome) {
    std::fprintf(stderr, "error while running the application: %s\n", outcome.error().c_str());
    exit_code_ = 1;
    shutdown_.request_stop();
    loop_.quit();
    return;
  }
  // Clears the flag as it reads it, so the later `end_setup` reached through `finish_setup` goes
  // on to Ready.
  if (std::exchange(setup_deferred_, false)) return;
  // The backend hears readiness before the run-event handler hears Ready.
  backend_->on_ready(*this);
  RunEvent ready{RunEvent::Kind::Ready, std::nullopt, false, nullptr};
  if (run_event_handler_) run_event_handler_(*this, ready);
}

int App::run(RunEventHandler handler) {
  // Stored before the setup is posted, so events posted during setup reach the handler.
  run_event_handler_ = std::move(handler);
  (void)loop_.post(
      [this] { end_setup(setup_ ? setup_(*this) : std::expected<void, std::string>()); });
  loop_.run();
  shutdown_.request_stop();
  return exit_code_;
}

void App::defer_setup() {
  assert(loop_.is_current());
  setup_deferred_ = true;
}

void App::finish_setup(SetupRest rest) {
  (void)loop_.post([this, rest = std::move(rest)]() mutable { end_setup(rest(*this)); });
}

Builder& Builder::facility(std::string name) {
  facilities_.push_back(std::move(name));
  return *this;
}

Builder& Builder::invoke_handler(CommandHandler handler) {
  command_handler_ = std::move(handler);
  return *this;
}

Builder& Builder::setup(SetupStep step) {
  setup_ = std::move(step);
  return *this;
}

Builder& Builder::window_event_handler(WindowEventHandler handler) {
  window_event_handler_ = std::move(handler);
  return *this;
}

Builder& Builder::backend(std::shared_ptr<Backend> backend) {
  backend_ = std::move(backend);
  return *this;
}

Builder& Builder::platform(platform::Platform platform) {
  platform_ = std::move(platform);
  return *this;
}

Builder& Builder::clock(std::shared_ptr<runtime::Clock> clock) {
  clock_ = std::move(clock);
  return *this;
}

// The App is made with `new` because its constructor is private to the Builder. A missing clock
// becomes the system clock behind a no-op deleter, so the shared pointer never deletes it. A
// missing backend becomes a default one, whose loop driver (if any) is installed before `attach`.
std::expected<std::unique_ptr<App>, std::string> Builder::build(AppConfig config) {
  if (config.identifier.empty()) return std::unexpected(std::string("the app identifier is empty"));
  if (!clock_)
    clock_ = std::shared_ptr<runtime::Clock>(&runtime::system_clock(), [](runtime::Clock*) {});
  auto platform = platform_ ? std::move(*platform_) : platform::make_system_platform();
  std::unique_ptr<App> app(new App(std::move(config), std::move(platform), std::move(clock_)));
  app->facilities_ = std::move(facilities_);
  app->command_handler_ = std::move(command_handler_);
  app->setup_ = std::move(setup_);
  app->window_event_handler_ = std::move(window_event_handler_);
  app->backend_ = backend_ ? std::move(backend_) : std::make_shared<Backend>();
  if (auto driver = app->backend_->loop_driver()) app->loop_.set_driver(std::move(driver));
  app->backend_->attach(*app);
  return app;
}

}  // namespace tarnwick::shell
