#pragma once

namespace tarnwick::bindings {
class CommandTable;
}

namespace tarnwick::commands::audio {

// `list_input_devices`: the microphone picker's list, enumerated on the async runtime because a
// hanging device driver can take seconds.
void register_commands(bindings::CommandTable& table);

}  // namespace tarnwick::commands::audio
