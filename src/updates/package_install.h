#pragma once

#include <expected>
#include <functional>
#include <stop_token>
#include <string>

#include "config/release_channel.h"
#include "updates/package_file.h"
#include "updates/progress_pacer.h"

namespace tarnwick::platform {
class InstallLocation;
}

namespace tarnwick::updates {

// Installs a verified package at `location` as the build `version` of the release channel
// `channel` (the package's program must say it is that version and follows that channel: the
// channel the update was offered on), reporting progress as a download does: `on_chunk` with the
// package bytes unpacked since the last report and the package's size (paced like the download),
// then `on_finish` once everything is unpacked, before the bundle is checked and swapped in. A stop
// request abandons the install and leaves the bundle as it was. Blocking for as long as the
// unpacking takes: call it from a task.
[[nodiscard]] std::expected<void, std::string> install_package(
    platform::InstallLocation& location, const Package& package, const std::string& version,
    config::ReleaseChannel channel, const ChunkFn& on_chunk, const std::function<void()>& on_finish,
    std::stop_token stop);

}  // namespace tarnwick::updates
