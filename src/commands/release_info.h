#pragma once

#include <nlohmann/json.hpp>

#include "config/release_channel.h"
#include "services/dev_tools.h"

namespace tarnwick::bindings {
class CommandTable;
}

// The build's own facts for the pages: `get_release_info`, `is_dev_build`, and the developer
// tools' `get_dev_tools_state` and `set_dev_tools_visible` {visible}. None fails but the last.
namespace tarnwick::commands::release_info {

nlohmann::ordered_json to_json(const config::ReleaseInfo& info);
nlohmann::ordered_json to_json(const services::dev_tools::DevToolsState& state);

void register_commands(bindings::CommandTable& table);

}  // namespace tarnwick::commands::release_info
