#pragma once

#include <string_view>

#include "updates/updater.h"

namespace tarnwick::shell {
class App;
}  // namespace tarnwick::shell

namespace tarnwick::updates {

// Sent to the window that asked "updater:download" while the package comes in.
inline constexpr std::string_view DOWNLOAD_PROGRESS_EVENT = "updater:download-progress";
// Sent to the window that asked "updater:install" while the package is unpacked.
inline constexpr std::string_view INSTALL_PROGRESS_EVENT = "updater:install-progress";
// The failure of a download whose update a check replaced meanwhile: its package is dropped.
inline constexpr std::string_view UPDATE_REPLACED =
    "the update changed while its package was downloading; check again";

// The updater's shell operations for the stable channel, with the updater settings unchanged:
// "updater:check" answers the newer build {"version", "currentVersion", "date", "body",
// "rawJson"} or null and keeps it; "updater:download" fetches and verifies its package, sending
// the calling window DOWNLOAD_PROGRESS_EVENT with {"event": "Started", "data":
// {"contentLength"}}, {"event": "Progress", "data": {"chunkLength"}} and {"event": "Finished"};
// "updater:install" puts the downloaded bundle in place (no restart: "process:restart" does that),
// sending the calling window INSTALL_PROGRESS_EVENT with the same payloads over the package's
// bytes as they are unpacked ("Finished" once all is unpacked, before the checks and the swap);
// "updater:download_and_install" does both; "updater:installable" answers {"installable": true}, or
// false with the "reason" to show the user when this copy cannot replace its bundle. Network work
// and installs run on the runtime's tasks.
void register_updater_operations(shell::App& app);

// An updater builder from the app's updater settings and running version, abandoning its
// transfers when the app shuts down: every channel's updater starts from it.
UpdaterBuilder updater_builder(shell::App& app);

}  // namespace tarnwick::updates
