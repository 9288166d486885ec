#pragma once

#include <atomic>
#include <cstdint>
#include <expected>
#include <functional>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/error.h"
#include "bindings/dispatcher.h"
#include "runtime/poisoning_mutex.h"
#include "updates/updater.h"
#include "updates/updater_operations.h"

namespace tarnwick::shell {
class App;
}

namespace tarnwick::commands::updates {

// An update between its check and its install: what the check found, and the verified package
// once a download succeeded.
struct PendingUpdate {
  tarnwick::updates::Update update;
  std::optional<tarnwick::updates::Package> bytes;
};

// What a check that found a build answers (`BetaUpdateInfo`, `DevUpdateInfo`).
struct UpdateInfo {
  std::string version;
};
nlohmann::ordered_json to_json(const UpdateInfo& info);

// The texts and the progress event that tell one channel's commands apart, and the kind of build
// the channel offers.
struct ChannelNames {
  std::string_view in_progress;
  std::string_view no_pending;
  std::string_view not_downloaded;
  std::string_view check_failed;     // followed by the updater's text
  std::string_view download_failed;  // likewise
  std::string_view install_failed;   // likewise
  std::string_view progress_event;
  std::string_view install_progress_event;
  // The channel offers developer builds, whatever their version; the others offer builds that
  // follow the channel of their version. A package is installed only when its program is such a
  // build.
  bool developer_builds = false;
};

// One channel's process-wide state: the pending update and the flag that keeps its commands from
// overlapping. The record's lock is held only for short reads and writes, never across I/O.
struct UpdateChannel {
  std::atomic<bool> in_flight = false;
  runtime::PoisoningMutex<std::optional<PendingUpdate>> pending;
};

// The beta and the developer channels; they never block each other.
struct UpdateChannels {
  UpdateChannel beta;
  UpdateChannel dev;
};

// The app's channels, registered on first use.
UpdateChannels& update_channels(shell::App& app);

// An error of kind Update: `prefix` (which names the failed step) followed by the updater's text.
error::AppError update_failure(std::string_view prefix, const std::string& text);

// Makes the updater for a check; the failure (kind Update) is the whole text the page sees.
using PrepareUpdater = std::function<error::AppResult<tarnwick::updates::Updater>()>;

using tarnwick::updates::updater_builder;

// Their failures: another operation of the channel running, nothing pending or downloaded and a
// poisoned lock are Invalid errors; the updater's own failures are Update errors.

// {"version": ...} or null; keeps what was found as the pending update.
bindings::CommandOutcome check_update(UpdateChannel& channel, const ChannelNames& names,
                                      const PrepareUpdater& prepare);
// Fetches and verifies the pending update's package, broadcasting its progress; null.
bindings::CommandOutcome download_update(shell::App& app, UpdateChannel& channel,
                                         const ChannelNames& names);
// Installs the downloaded package as the pending update's version, broadcasting the unpacking's
// progress with the download's payloads; the pending update is gone afterwards, whatever the
// outcome. Blocks while the package is unpacked: run it as a task.
bindings::CommandOutcome install_update(shell::App& app, UpdateChannel& channel,
                                        const ChannelNames& names);

}  // namespace tarnwick::commands::updates
