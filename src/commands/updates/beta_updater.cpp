/*
 * Wires the beta channel's three commands to the channel steps shared in update_channel, each
 * passing the beta UpdateChannel from the app's state and this channel's texts and events. Only
 * the check builds an updater here, pointed at the beta manifest. Download and install work from
 * what the check left pending.
 */
#include "commands/updates/beta_updater.h"

#include "base/event_names.h"
#include "commands/updates/update_channel.h"
#include "config/updates.h"
#include "shell/app.h"

namespace tarnwick::commands::updates::beta_updater {

namespace {

// developer_builds keeps its default of false, so install takes the build's channel from the
// package's own version.
constexpr ChannelNames NAMES = {
    .in_progress = "Beta update operation already in progress",
    .no_pending = "No beta update is pending",
    .not_downloaded = "Beta update has not been downloaded",
    .check_failed = "failed to check beta update: ",
    .download_failed = "failed to download beta update: ",
    .install_failed = "failed to install beta update: ",
    .progress_event = event_names::BETA_UPDATE_PROGRESS,
    .install_progress_event = event_names::BETA_UPDATE_INSTALL_PROGRESS,
};

// Builds an updater whose only endpoint is the beta manifest on the configured update host. Each
// step's failure becomes an Update error naming that step, and that text is all the page sees.
error::AppResult<tarnwick::updates::Updater> beta_updater(shell::App& app) {
  const auto address =
      config::manifest_url(config::update_host(app.config().updater), config::BETA_MANIFEST_PATH);
  auto endpoint = tarnwick::updates::parse_update_url(address);
  if (!endpoint) {
    return std::unexpected(update_failure("invalid beta update endpoint: ", endpoint.error()));
  }
  auto builder = updater_builder(app);
  if (auto configured = builder.endpoints({std::move(*endpoint)}); !configured) {
    return std::unexpected(
        update_failure("failed to configure beta updater: ", configured.error()));
  }
  auto updater = builder.build();
  if (!updater) {
    return std::unexpected(update_failure("failed to build beta updater: ", updater.error()));
  }
  return std::move(*updater);
}

}  // namespace

// check_update calls the lambda only after taking the beta flag, so no updater is built while
// another beta step runs.
bindings::CommandOutcome check_beta_update(shell::App& app) {
  return check_update(update_channels(app).beta, NAMES, [&app] { return beta_updater(app); });
}

// No updater is built here. The download starts from the update that the last check stored.
bindings::CommandOutcome download_beta_update(shell::App& app) {
  return download_update(app, update_channels(app).beta, NAMES);
}

bindings::CommandOutcome install_beta_update(shell::App& app) {
  return install_update(app, update_channels(app).beta, NAMES);
}

}  // namespace tarnwick::commands::updates::beta_updater
