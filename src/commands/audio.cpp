/*
 * Registers list_input_devices as an Async command: it reads the platform's audio input, and its
 * device list, turned into JSON, is the answer as is.
 */
#include "commands/audio.h"

#include <nlohmann/json.hpp>

#include "audio/devices.h"
#include "bindings/command_names.h"
#include "bindings/dispatcher.h"
#include "shell/app.h"

namespace tarnwick::commands::audio {

void register_commands(bindings::CommandTable& table) {
  table.add(bindings::command_names::LIST_INPUT_DEVICES, bindings::Execution::Async,
            [](bindings::Call& call) -> bindings::CommandOutcome {
              return nlohmann::json(
                  tarnwick::audio::devices::list_input_devices(*call.app().platform().audio_input));
            });
}

}  // namespace tarnwick::commands::audio
