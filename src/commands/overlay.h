#pragma once

namespace tarnwick::bindings {
class CommandTable;
}

namespace tarnwick::commands::overlay {

// `get_notch_placement`, `refresh_notch_overlay`, `set_notch_click_through`,
// `set_floating_overlay_click_through` and `update_floating_overlay_position`: plain commands, run
// on the main thread, so their window work runs inside the call.
void register_commands(bindings::CommandTable& table);

}  // namespace tarnwick::commands::overlay
