#pragma once

#include <nlohmann/json.hpp>

#include "storage/settings_model.h"

namespace tarnwick::bindings {
class CommandTable;
}

namespace tarnwick::commands::settings {

// The settings as `get_settings` answers them (`settings` as load_settings gives it): the pages'
// record with its "revision" after the 21 keys.
nlohmann::ordered_json to_page_json(const storage::models::StoredAppSettings& settings);

// `get_settings`, `save_settings_cmd` and `set_input_device_cmd`: plain commands, run on the
// main thread; none of them waits for it.
void register_commands(bindings::CommandTable& table);

}  // namespace tarnwick::commands::settings
