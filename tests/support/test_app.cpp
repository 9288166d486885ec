#include "support/test_app.h"

#include <future>

#include "app/command_registry.h"
#include "auth/api.h"
#include "config/inner.h"
#include "platform/io_registry_machine_id.h"
#include "support/app_bundle.h"
#include "updates/updater_operations.h"

namespace tarnwick::testing {

void RecordingTransport::deliver_event(const shell::Event& event) {
  {
    std::lock_guard lock(mutex_);
    events_.push_back(event);
  }
  arrived_.notify_all();
}

void RecordingTransport::deliver_dialog(const nlohmann::json& dialog) {
  {
    std::lock_guard lock(mutex_);
    dialogs_.push_back(dialog);
  }
  arrived_.notify_all();
}

bool RecordingTransport::wait_for_dialogs(std::size_t count,
                                          std::chrono::milliseconds timeout) const {
  std::unique_lock lock(mutex_);
  return arrived_.wait_for(lock, timeout, [&] { return dialogs_.size() >= count; });
}

std::vector<nlohmann::json> RecordingTransport::dialogs() const {
  std::lock_guard lock(mutex_);
  return dialogs_;
}

std::vector<shell::Event> RecordingTransport::events() const {
  std::lock_guard lock(mutex_);
  return events_;
}

std::vector<shell::Event> RecordingTransport::events_named(std::string_view name) const {
  std::lock_guard lock(mutex_);
  std::vector<shell::Event> found;
  for (const auto& event : events_) {
    if (event.name == name) found.push_back(event);
  }
  return found;
}

bool RecordingTransport::wait_for(std::string_view name, std::size_t count,
                                  std::chrono::milliseconds timeout) const {
  std::unique_lock lock(mutex_);
  return arrived_.wait_for(lock, timeout, [&] {
    std::size_t seen = 0;
    for (const auto& event : events_) seen += event.name == name;
    return seen >= count;
  });
}

void RecordingTransport::clear() {
  std::lock_guard lock(mutex_);
  events_.clear();
  dialogs_.clear();
}

TestApp::TestApp(TestAppOptions options)
    : keychain_(std::make_shared<platform::InMemoryKeychain>()),
      transport_(std::make_shared<RecordingTransport>()) {
  auto clock = options.clock ? options.clock
                             : std::shared_ptr<runtime::Clock>(&runtime::system_clock(),
                                                               [](runtime::Clock*) {});
  accessibility_ = std::make_shared<platform::StandInAccessibility>();
  applications_ = std::make_shared<platform::StandInApplications>(clock);
  key_events_ = std::make_shared<platform::StandInKeyEvents>(clock);
  clipboard_ = std::make_shared<platform::InMemoryClipboard>();
  microphone_ = std::make_shared<platform::WavFedAudioHost>(clock);
  microphone_permission_ = std::make_shared<platform::StandInMicrophonePermission>();
  opener_ = std::make_shared<platform::RecordingOpener>();
  privacy_settings_ = std::make_shared<platform::RecordingPrivacySettings>();
  screens_ = std::make_shared<platform::StandInScreens>();
  spaces_ = std::make_shared<platform::StandInSpaces>();
  dock_ = std::make_shared<platform::StandInDock>();
  platform::Platform platform;
  platform.keychain = keychain_;
  platform.accessibility = accessibility_;
  platform.applications = applications_;
  platform.key_events = key_events_;
  platform.clipboard = clipboard_;
  platform.microphone_permission = microphone_permission_;
  platform.audio_input = microphone_;
  platform.opener = opener_;
  platform.privacy_settings = privacy_settings_;
  admin_rights_ = std::make_shared<platform::StandInAdminRights>();
  // Installed the way a user unpacks the application bundle.
  mark_bundle(installed_bundle());
  platform.install_location =
      std::make_shared<platform::InstallLocation>(installed_bundle(), admin_rights_);
  platform.screens = screens_;
  platform.spaces = spaces_;
  platform.dock = dock_;
  write_file(machine_id_file(), "0123456789abcdef0123456789abcdef\n");
  platform.io_registry = std::make_shared<platform::MachineIdIoRegistry>(machine_id_file());
  shell::Builder builder;
  builder.platform(std::move(platform)).backend(transport_);
  builder.invoke_handler(
      [commands = bindings::builder()](shell::App& app, shell::Invocation& call) {
        return commands->dispatch(app, call);
      });
  if (options.clock) builder.clock(options.clock);
  if (options.window_event_handler) builder.window_event_handler(options.window_event_handler);
  auto config = config::inner();
  if (options.updater) config.updater = *options.updater;
  app_ = std::move(builder.build(std::move(config)).value());
  updates::register_updater_operations(*app_);
  if (options.with_state) {
    auto state = std::make_shared<dictation::AppState>();
    state->api_client = auth::api::build_api_client();
    dictation::register_app_state(*app_, std::move(state));
  }
  if (options.run_loop) {
    std::promise<void> started;
    auto ready = started.get_future();
    loop_thread_ = std::thread([this, &started] {
      (void)app_->loop().post([&started] { started.set_value(); });
      app_->loop().run();
    });
    ready.wait();
  }
}

TestApp::~TestApp() {
  app_->loop().quit();
  if (loop_thread_.joinable()) loop_thread_.join();
  app_.reset();
}

std::expected<nlohmann::json, std::string> TestApp::invoke(const std::string& command,
                                                           nlohmann::json args, std::string window,
                                                           shell::PageOrigin origin) {
  return invoke_later(command, std::move(args), std::move(window), std::move(origin)).get();
}

std::future<std::expected<nlohmann::json, std::string>> TestApp::invoke_later(
    const std::string& command, nlohmann::json args, std::string window, shell::PageOrigin origin) {
  using Answer = std::expected<nlohmann::json, std::string>;
  auto answer = std::make_shared<std::promise<Answer>>();
  auto future = answer->get_future();
  shell::Invocation invocation;
  invocation.command = command;
  invocation.body = std::move(args);
  invocation.key = app_->page_key();
  invocation.window = std::move(window);
  invocation.origin = std::move(origin);
  invocation.responder =
      shell::Responder([answer](auto outcome) { answer->set_value(std::move(outcome)); });
  if (!app_->loop().post([this, invocation = std::move(invocation)]() mutable {
        app_->invoke(std::move(invocation));
      })) {
    std::promise<Answer> closed;
    closed.set_value(std::unexpected(std::string("the main loop has closed")));
    return closed.get_future();
  }
  return future;
}

void TestApp::on_main(std::function<void()> work) {
  (void)app_->loop().post_and_wait("test work", std::move(work));
}

void TestApp::use_history(std::shared_ptr<storage::db::Database> history,
                          std::optional<std::filesystem::path> data_root) {
  auto& account = state();
  if (!data_root) data_root = account.active_data_root(*app_);
  (void)account.replace_db(std::move(history), std::move(*data_root));
}

}  // namespace tarnwick::testing
