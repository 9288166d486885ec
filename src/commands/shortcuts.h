#pragma once

namespace tarnwick::bindings {
class CommandTable;
}

namespace tarnwick::commands::shortcuts {

// `update_global_shortcut` {shortcut}, which says "settings:updated" when the registration changed,
// and `get_shortcut_registration`: {shortcut, error}, the dictation shortcut's text and, while the
// desktop refuses it, the desktop's reason.
void register_commands(bindings::CommandTable& table);

}  // namespace tarnwick::commands::shortcuts
