/*
 * The developer channel's texts and events, kept in one header so the check file and the download
 * and install file use one inline object. developer_builds is true, so every developer package is
 * installed as a developer build, whatever its version.
 */
#pragma once

#include "base/event_names.h"
#include "commands/updates/update_channel.h"

namespace tarnwick::commands::updates::dev_updater {

inline constexpr ChannelNames DEV_NAMES = {
    .in_progress = "Dev update operation already in progress",
    .no_pending = "No dev update is pending",
    .not_downloaded = "Dev update has not been downloaded",
    .check_failed = "failed to check dev update: ",
    .download_failed = "failed to download dev update: ",
    .install_failed = "failed to install dev update: ",
    .progress_event = event_names::DEV_UPDATE_PROGRESS,
    .install_progress_event = event_names::DEV_UPDATE_INSTALL_PROGRESS,
    .developer_builds = true,
};

}  // namespace tarnwick::commands::updates::dev_updater
