#pragma once

namespace tarnwick::bindings {
class CommandTable;
}

namespace tarnwick::commands::companion {

// `hide_companion_cmd`, `update_companion_position` and `hide_review_panel_cmd`: plain commands,
// run on the main thread, so the hides run inside the call.
void register_commands(bindings::CommandTable& table);

}  // namespace tarnwick::commands::companion
