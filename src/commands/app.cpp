/*
 * Registers quit_app as a Sync command, so request_quit is called on the main thread, and the page
 * is answered null.
 */
#include "commands/app.h"

#include "bindings/command_names.h"
#include "bindings/dispatcher.h"
#include "tray/quit.h"

namespace tarnwick::commands::app {

void register_commands(bindings::CommandTable& table) {
  table.add(bindings::command_names::QUIT_APP, bindings::Execution::Sync,
            [](bindings::Call& call) -> bindings::CommandOutcome {
              request_quit(call.app());
              return nullptr;
            });
}

}  // namespace tarnwick::commands::app
