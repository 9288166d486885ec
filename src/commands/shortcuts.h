#pragma once

namespace tarnwick::bindings {
class CommandTable;
}

namespace tarnwick::commands::shortcuts {

// `update_global_shortcut`.
void register_commands(bindings::CommandTable& table);

}  // namespace tarnwick::commands::shortcuts
