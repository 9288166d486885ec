#pragma once

namespace tarnwick::bindings {
class CommandTable;
}

namespace tarnwick::commands::dictation_commands {

// `get_dictation_state`, `get_dictation_readiness`, `start_dictation`, `toggle_dictation`,
// `stop_dictation`, `toggle_pause_dictation`, `stop_and_save_dictation`, `retry_transcript` and
// `cleanup_transcript`.
void register_commands(bindings::CommandTable& table);

}  // namespace tarnwick::commands::dictation_commands
