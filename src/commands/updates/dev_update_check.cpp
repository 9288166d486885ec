/*
 * The developer channel's check follows the beta pattern, but the updater it builds asks the
 * developer manifest with the account's bearer token. The session is renewed first, so a failed
 * renewal ends the check before any endpoint is parsed or any request is made.
 */
#include "auth/api/token_renewal.h"
#include "commands/updates/dev_names.h"
#include "commands/updates/dev_updater.h"
#include "config/updates.h"
#include "shell/app.h"

namespace tarnwick::commands::updates::dev_updater {

bindings::CommandOutcome check_dev_update_with_session(shell::App& app) {
  return check_update(
      update_channels(app).dev, DEV_NAMES, [&app]() -> error::AppResult<tarnwick::updates::Updater> {
        // Turns a step name and its cause into the Update error the page sees, so every early
        // return yields the lambda's one result type.
        const auto failed = [](std::string_view what, const std::string& why) {
          return std::unexpected(update_failure(what, why));
        };
        // This runs inside the dev channel's flag, so while token renewal waits, this channel's
        // download and install are refused.
        auto session = auth::api::ensure_fresh_tokens(app);
        if (!session) {
          return failed("failed to load session for dev update: ", session.error().display());
        }
        const auto address = config::manifest_url(config::update_host(app.config().updater),
                                                  config::DEV_MANIFEST_PATH);
        auto endpoint = tarnwick::updates::parse_update_url(address);
        if (!endpoint) return failed("invalid dev update endpoint: ", endpoint.error());
        auto builder = updater_builder(app);
        if (auto configured = builder.endpoints({std::move(*endpoint)}); !configured) {
          return failed("failed to configure dev updater: ", configured.error());
        }
        // The header value is the renewed access token after "Bearer ". A token "abc" gives
        // "Bearer abc". A header the builder refuses fails the check with the builder's text.
        if (auto added = builder.header("Authorization", "Bearer " + session->access_token);
            !added) {
          return failed("failed to set dev updater auth header: ", added.error());
        }
        auto updater = builder.build();
        if (!updater) return failed("failed to build dev updater: ", updater.error());
        return std::move(*updater);
      });
}

}  // namespace tarnwick::commands::updates::dev_updater
