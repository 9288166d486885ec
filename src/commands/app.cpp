#include "commands/app.h"

#include "bindings/dispatcher.h"
#include "lib.h"

namespace tarnwick::commands::app {

void register_commands(bindings::CommandTable& table) {
  table.add("quit_app", bindings::Execution::Sync, [](bindings::Call& call) -> bindings::CommandOutcome {
    request_quit(call.app());
    return nullptr;
  });
}

}  // namespace tarnwick::commands::app
