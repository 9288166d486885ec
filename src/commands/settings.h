#pragma once

namespace tarnwick::bindings {
class CommandTable;
}

namespace tarnwick::commands::settings {

// `get_settings`, `save_settings_cmd` and `set_input_device_cmd`: plain commands, run on the
// main thread; none of them waits for it.
void register_commands(bindings::CommandTable& table);

}  // namespace tarnwick::commands::settings
