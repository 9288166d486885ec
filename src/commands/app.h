/*
 * Forward-declares CommandTable so that registering quit_app needs only this header.
 */
#pragma once

namespace tarnwick::bindings {
class CommandTable;
}

namespace tarnwick::commands::app {

// `quit_app`.
void register_commands(bindings::CommandTable& table);

}  // namespace tarnwick::commands::app
