/*
 * Runs the check, download and install steps that both channels share, over one UpdateChannel. The
 * check stores what it found as the pending update, the download adds the verified package to it,
 * and the install takes it out and unpacks it. Each step first takes the channel's in-flight flag,
 * so one channel's steps never overlap and a second step is refused, not queued. The pending
 * record's lock is held only around reads and writes, never during the network or the unpacking.
 */
#include "commands/updates/update_channel.h"

#include "commands/updates/in_flight.h"
#include "config/release_channel.h"
#include "shell/app.h"
#include "updates/package_install.h"
#include "updates/progress_events.h"
#include "updates/updater_operations.h"

namespace tarnwick::commands::updates {

namespace {

// Refusals such as busy, nothing pending or a poisoned lock are Invalid errors carrying the
// channel's text unchanged, unlike updater failures.
error::AppError refused(std::string_view text) {
  return error::AppError::invalid(std::string(text));
}

// One download's or install's progress, broadcast in the channels' snake case. A page that misses
// progress still gets the answer; nothing to do about a lost event.
tarnwick::updates::ProgressEvents channel_progress(shell::App& app, std::string_view event) {
  using tarnwick::updates::ProgressEvents;
  return ProgressEvents(tarnwick::updates::SNAKE_CASE_KEYS, [&app, event](auto payload) {
    (void)app.events().emit(event, std::move(payload));
  });
}

}  // namespace

// The prefix and the cause are joined as they are: "failed to check beta update: " with "timeout"
// gives "failed to check beta update: timeout".
error::AppError update_failure(std::string_view prefix, const std::string& text) {
  return error::AppError::update(std::string(prefix) + text);
}

nlohmann::ordered_json to_json(const UpdateInfo& info) {
  return nlohmann::ordered_json{{"version", info.version}};
}

UpdateChannels& update_channels(shell::App& app) {
  if (auto channels = app.try_state<UpdateChannels>()) return *channels;
  // Two first uses at once: one registration wins and both use it.
  app.manage(std::make_shared<UpdateChannels>());
  // This returns what state<> holds rather than the object just made, so a caller that lost the
  // race uses the registration that won.
  return app.state<UpdateChannels>();
}

bindings::CommandOutcome check_update(UpdateChannel& channel, const ChannelNames& names,
                                      const PrepareUpdater& prepare) {
  // The guard lives until return, so the flag is cleared on every path below, the failure returns
  // included.
  const auto guard = InFlightGuard::take(channel.in_flight);
  if (!guard) return std::unexpected(refused(names.in_progress));
  // prepare's error passes through unchanged, since its text already names the failed step.
  auto updater = prepare();
  if (!updater) return std::unexpected(std::move(updater).error());
  auto found = updater->check();
  if (!found) return std::unexpected(update_failure(names.check_failed, found.error()));
  auto pending = channel.pending.lock();
  if (!pending) return std::unexpected(refused(runtime::PoisonedLock::MESSAGE));
  // A check that finds nothing clears any earlier pending update, a downloaded package included,
  // and answers null.
  if (!*found) {
    pending.value()->reset();
    return nullptr;
  }
  // The version is copied first because the next line moves the found update into the record.
  // bytes is reset to nullopt, so each new find needs its own download.
  auto version = (*found)->version;
  **pending = PendingUpdate{.update = std::move(**found), .bytes = std::nullopt};
  return to_json(UpdateInfo{std::move(version)});
}

bindings::CommandOutcome download_update(shell::App& app, UpdateChannel& channel,
                                         const ChannelNames& names) {
  const auto guard = InFlightGuard::take(channel.in_flight);
  if (!guard) return std::unexpected(refused(names.in_progress));
  // The update is copied out under the lock, and the lock is released before the download, so the
  // record stays readable while the network runs.
  std::optional<tarnwick::updates::Update> update;
  {
    auto pending = channel.pending.lock();
    if (!pending) return std::unexpected(refused(runtime::PoisonedLock::MESSAGE));
    if (!pending.value()->has_value()) return std::unexpected(refused(names.no_pending));
    update = (**pending)->update;
  }
  auto updater = updater_builder(app).build();
  if (!updater) return std::unexpected(update_failure(names.download_failed, updater.error()));
  auto progress = channel_progress(app, names.progress_event);
  // Chunks and the finish are broadcast on the channel's progress event as the download reports
  // them.
  auto bytes = updater->download(*update, progress.chunk_reporter(), progress.finish_reporter());
  if (!bytes) return std::unexpected(update_failure(names.download_failed, bytes.error()));
  // The lock is taken again only to attach the package. The record is compared with the copy that
  // the download used.
  auto pending = channel.pending.lock();
  if (!pending) return std::unexpected(refused(runtime::PoisonedLock::MESSAGE));
  // The channel's flag keeps checks out while this runs; should the pending update still have
  // changed, this package is not its own.
  if (!pending.value()->has_value() ||
      !tarnwick::updates::same_package((**pending)->update, *update)) {
    return std::unexpected(
        update_failure(names.download_failed, std::string(tarnwick::updates::UPDATE_REPLACED)));
  }
  (**pending)->bytes = std::move(*bytes);
  return nullptr;
}

bindings::CommandOutcome install_update(shell::App& app, UpdateChannel& channel,
                                        const ChannelNames& names) {
  const auto guard = InFlightGuard::take(channel.in_flight);
  if (!guard) return std::unexpected(refused(names.in_progress));
  std::optional<PendingUpdate> taken;
  {
    auto pending = channel.pending.lock();
    if (!pending) return std::unexpected(refused(runtime::PoisonedLock::MESSAGE));
    // std::exchange empties the record before any check. So a missing download, a missing install
    // location or a failed install all leave nothing pending.
    taken = std::exchange(**pending, std::nullopt);
  }
  if (!taken) return std::unexpected(refused(names.no_pending));
  if (!taken->bytes) return std::unexpected(refused(names.not_downloaded));
  // The install location comes from the platform. When there is none, the install fails without
  // touching the package.
  const auto& location = app.platform().install_location;
  if (!location) {
    return std::unexpected(
        update_failure(names.install_failed, "this system has no install location"));
  }
  auto progress = channel_progress(app, names.install_progress_event);
  // The build channel is worked out from the package's version and the channel's developer_builds.
  // The unpacking's progress uses the install event, and the app's shutdown token is passed along.
  if (auto installed = tarnwick::updates::install_package(
          *location, *taken->bytes, taken->update.version,
          config::channel_of_build(taken->update.version, names.developer_builds),
          progress.chunk_reporter(), progress.finish_reporter(), app.shutdown_token());
      !installed) {
    return std::unexpected(update_failure(names.install_failed, installed.error()));
  }
  return nullptr;
}

}  // namespace tarnwick::commands::updates
