#pragma once

namespace tarnwick::bindings {
class CommandTable;
}

namespace tarnwick::commands::accessibility {

// `check_accessibility` and `request_accessibility`.
void register_commands(bindings::CommandTable& table);

}  // namespace tarnwick::commands::accessibility
