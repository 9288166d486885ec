#include "commands/updates/update_channel.h"

#include "commands/updates/in_flight.h"
#include "shell/app.h"

namespace tarnwick::commands::updates {

namespace {

error::AppError refused(std::string_view text) {
  return error::AppError::invalid(std::string(text));
}

}  // namespace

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
  return app.state<UpdateChannels>();
}

tarnwick::updates::UpdaterBuilder updater_builder(shell::App& app) {
  tarnwick::updates::UpdaterBuilder builder(app.config().updater, app.config().version);
  builder.stop(app.shutdown_token());
  return builder;
}

nlohmann::json started_payload(std::optional<std::uint64_t> content_length) {
  return {{"event", "Started"},
          {"data",
           {{"content_length",
             content_length ? nlohmann::json(*content_length) : nlohmann::json(nullptr)}}}};
}

nlohmann::json progress_payload(std::size_t chunk_length) {
  return {{"event", "Progress"}, {"data", {{"chunk_length", chunk_length}}}};
}

nlohmann::json finished_payload() { return {{"event", "Finished"}}; }

bindings::CommandOutcome check_update(UpdateChannel& channel, const ChannelNames& names,
                                      const PrepareUpdater& prepare) {
  const auto guard = InFlightGuard::take(channel.in_flight);
  if (!guard) return std::unexpected(refused(names.in_progress));
  auto updater = prepare();
  if (!updater) return std::unexpected(std::move(updater).error());
  auto found = updater->check();
  if (!found) return std::unexpected(update_failure(names.check_failed, found.error()));
  auto pending = channel.pending.lock();
  if (!pending) return std::unexpected(refused(runtime::PoisonedLock::MESSAGE));
  if (!*found) {
    pending.value()->reset();
    return nullptr;
  }
  auto version = (*found)->version;
  **pending = PendingUpdate{.update = std::move(**found), .bytes = std::nullopt};
  return to_json(UpdateInfo{std::move(version)});
}

bindings::CommandOutcome download_update(shell::App& app, UpdateChannel& channel,
                                         const ChannelNames& names) {
  const auto guard = InFlightGuard::take(channel.in_flight);
  if (!guard) return std::unexpected(refused(names.in_progress));
  std::optional<tarnwick::updates::Update> update;
  {
    auto pending = channel.pending.lock();
    if (!pending) return std::unexpected(refused(runtime::PoisonedLock::MESSAGE));
    if (!pending.value()->has_value()) return std::unexpected(refused(names.no_pending));
    update = (**pending)->update;
  }
  auto updater = updater_builder(app).build();
  if (!updater) return std::unexpected(update_failure(names.download_failed, updater.error()));
  bool started = false;
  const auto emit = [&](nlohmann::json payload) {
    // A page that misses progress still gets the answer; nothing to do about a lost event.
    (void)app.events().emit(names.progress_event, std::move(payload));
  };
  auto bytes = updater->download(
      *update,
      [&](std::size_t chunk, std::optional<std::uint64_t> total) {
        if (!std::exchange(started, true)) emit(started_payload(total));
        emit(progress_payload(chunk));
      },
      [&] { emit(finished_payload()); });
  if (!bytes) return std::unexpected(update_failure(names.download_failed, bytes.error()));
  auto pending = channel.pending.lock();
  if (!pending) return std::unexpected(refused(runtime::PoisonedLock::MESSAGE));
  if (pending.value()->has_value()) (**pending)->bytes = std::move(*bytes);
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
    taken = std::exchange(**pending, std::nullopt);
  }
  if (!taken) return std::unexpected(refused(names.no_pending));
  if (!taken->bytes) return std::unexpected(refused(names.not_downloaded));
  const auto& location = app.platform().install_location;
  if (!location) {
    return std::unexpected(
        update_failure(names.install_failed, "this system has no install location"));
  }
  if (auto installed = location->install((*taken->bytes)->bytes()); !installed) {
    return std::unexpected(update_failure(names.install_failed, installed.error()));
  }
  return nullptr;
}

}  // namespace tarnwick::commands::updates
