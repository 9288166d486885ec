/*
 * Registers the shell operations through which a page checks for, downloads and installs
 * stable-channel updates. One StableUpdate per app, created on first use, carries the found update
 * and its verified package from check to download to install; its mutex is never held across
 * network or install work. Each operation builds a fresh Updater from the app's settings, runs as
 * a task and answers through the call's responder, and download and install also send progress
 * events to the calling window. The order is check, then download, then install, and install
 * consumes both the update and the package.
 */
#include "updates/updater_operations.h"

#include <mutex>
#include <optional>
#include <vector>

#include "config/identity.h"
#include "config/release_channel.h"
#include "platform/app_bundle.h"
#include "shell/app.h"
#include "shell/call_job.h"
#include "updates/package_install.h"
#include "updates/progress_events.h"
#include "updates/updater.h"

namespace tarnwick::updates {

static_assert(platform::BUNDLE_IDENTIFIER == config::IDENTIFIER,
              "an update must recognise the folder of this very application");
static_assert(platform::PROGRAM_NAME == config::PRODUCT_NAME,
              "an update must recognise the answer of this very program");

using shell::App;
using shell::Invocation;
using shell::Responder;

namespace {

// The stable update between the page's check, download and install. Thread-safe.
struct StableUpdate {
  std::mutex mutex;
  std::optional<Update> update;    // guarded by mutex
  std::optional<Package> package;  // guarded by mutex
};

// Looked up first so that later calls share one state; only when none exists is a new one
// registered with the app.
StableUpdate& stable_update(App& app) {
  if (auto state = app.try_state<StableUpdate>()) return *state;
  app.manage(std::make_shared<StableUpdate>());
  return app.state<StableUpdate>();
}

std::expected<Updater, std::string> stable_updater(App& app) {
  return updater_builder(app).build();
}

// A missing date or notes becomes JSON null rather than an absent key, so the page always sees the
// same five keys.
nlohmann::ordered_json to_page_json(const Update& update) {
  const auto optional = [](const std::optional<std::string>& text) {
    return text ? nlohmann::ordered_json(*text) : nlohmann::ordered_json(nullptr);
  };
  return {{"version", update.version},
          {"currentVersion", update.current_version},
          {"date", optional(update.date)},
          {"body", optional(update.notes)},
          {"rawJson", update.raw}};
}

std::expected<nlohmann::ordered_json, std::string> check(App& app) {
  auto updater = stable_updater(app);
  if (!updater) return std::unexpected(updater.error());
  auto found = updater->check();
  if (!found) return std::unexpected(found.error());
  auto& state = stable_update(app);
  std::lock_guard lock(state.mutex);
  // A new check replaces the kept update, even with "no update", and drops any package of the
  // previous one, so install never pairs a new update with an old package.
  state.update = *found;
  state.package.reset();
  return *found ? to_page_json(**found) : nlohmann::ordered_json(nullptr);
}

// The calling window's progress of a download or an install, in the pages' updater's camel case.
ProgressEvents window_progress(App& app, std::string window, std::string_view event) {
  // The window is moved into the callback while app is captured by reference, so the reporter must
  // not outlive the app.
  return ProgressEvents(CAMEL_CASE_KEYS, [&app, window = std::move(window), event](auto payload) {
    // A page that misses progress still gets the answer.
    (void)app.events().emit_to(window, event, std::move(payload));
  });
}

std::expected<void, std::string> download(App& app, const std::string& window) {
  auto& state = stable_update(app);
  std::optional<Update> update;
  {
    std::lock_guard lock(state.mutex);
    // Copied out so the lock is released before a download that can take minutes; a check running
    // meanwhile may replace the kept update.
    update = state.update;
  }
  if (!update) return std::unexpected(std::string("no update was found to download"));
  auto updater = stable_updater(app);
  if (!updater) return std::unexpected(updater.error());
  auto progress = window_progress(app, window, DOWNLOAD_PROGRESS_EVENT);
  auto package = updater->download(*update, progress.chunk_reporter(), progress.finish_reporter());
  if (!package) return std::unexpected(package.error());
  std::lock_guard lock(state.mutex);
  // A check that ran meanwhile may have found another update: this package is not its.
  if (!state.update || !same_package(*state.update, *update)) {
    return std::unexpected(std::string(UPDATE_REPLACED));
  }
  state.package = std::move(*package);
  return {};
}

std::expected<void, std::string> install(App& app, const std::string& window) {
  auto& state = stable_update(app);
  std::optional<Package> package;
  std::optional<Update> update;
  {
    std::lock_guard lock(state.mutex);
    package = std::exchange(state.package, std::nullopt);
    update = std::exchange(state.update, std::nullopt);
  }
  if (!package || !update) return std::unexpected(std::string("no downloaded update to install"));
  if (!app.platform().install_location) {
    return std::unexpected(std::string("this system has no install location"));
  }
  auto progress = window_progress(app, window, INSTALL_PROGRESS_EVENT);
  // The stable manifest offers no developer builds.
  return install_package(*app.platform().install_location, *package, update->version,
                         config::channel_of_build(update->version, /*dev_build=*/false),
                         progress.chunk_reporter(), progress.finish_reporter(),
                         app.shutdown_token());
}

// Turns a void outcome into the page's answer: null on success, the error text otherwise.
void answer(const Responder& responder, std::expected<void, std::string> done) {
  if (done) {
    responder.resolve(nullptr);
  } else {
    responder.reject(std::move(done).error());
  }
}

// Runs `work` as a task, so the network never holds the thread that delivered the call.
template <typename Work>
void in_task(App& app, Invocation& call, Work work) {
  // The task copies the responder and the window out of the call and takes app by reference.
  shell::run_call_job(app, call, shell::CallPool::Tasks,
                      [&app, responder = call.responder, window = call.window, work]() mutable {
                        work(app, responder, window);
                      });
}

}  // namespace

void register_updater_operations(App& app) {
  auto& operations = app.facility_operations();
  operations.add("updater:check", [](App& app, Invocation& call) {
    in_task(app, call, [](App& app, const Responder& responder, const std::string&) {
      auto found = check(app);
      // Resolves with the update object, or with null when there is no newer build.
      if (found) return responder.resolve(std::move(*found));
      responder.reject(std::move(found).error());
    });
  });
  operations.add("updater:download", [](App& app, Invocation& call) {
    in_task(app, call, [](App& app, const Responder& responder, const std::string& window) {
      answer(responder, download(app, window));
    });
  });
  operations.add("updater:installable", [](App& app, Invocation& call) {
    const auto& location = app.platform().install_location;
    // Answered at once, without a task, since it only asks the install location; with none the
    // reason is NOT_IN_A_BUNDLE.
    auto ready = location ? location->installable()
                          : std::expected<void, std::string>(
                                std::unexpected(std::string(platform::NOT_IN_A_BUNDLE)));
    call.responder.resolve(
        ready ? nlohmann::ordered_json{{"installable", true}}
              : nlohmann::ordered_json{{"installable", false}, {"reason", ready.error()}});
  });
  // The install unpacks a whole bundle: a task, so that the windows keep answering meanwhile.
  operations.add("updater:install", [](App& app, Invocation& call) {
    in_task(app, call, [](App& app, const Responder& responder, const std::string& window) {
      answer(responder, install(app, window));
    });
  });
  operations.add("updater:download_and_install", [](App& app, Invocation& call) {
    in_task(app, call, [](App& app, const Responder& responder, const std::string& window) {
      auto downloaded = download(app, window);
      // The install runs only after a successful download, otherwise the download's failure is the
      // answer; both send progress to the same window.
      answer(responder, downloaded ? install(app, window) : std::move(downloaded));
    });
  });
}

UpdaterBuilder updater_builder(shell::App& app) {
  // Starts from the configured endpoints and running version, and carries the shutdown token so
  // transfers stop when the app shuts down.
  UpdaterBuilder builder(app.config().updater, app.config().version);
  builder.stop(app.shutdown_token());
  return builder;
}

}  // namespace tarnwick::updates
