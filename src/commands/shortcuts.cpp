#include "commands/shortcuts.h"

#include "base/try.h"
#include "bindings/command_names.h"
#include "bindings/dispatcher.h"
#include "commands/command_answer.h"
#include "dictation/managed_shortcut.h"

namespace tarnwick::commands::shortcuts {

void register_commands(bindings::CommandTable& table) {
  table.add(bindings::command_names::UPDATE_GLOBAL_SHORTCUT, bindings::Execution::Sync,
            [](bindings::Call& call) -> bindings::CommandOutcome {
              auto shortcut = TRY(call.arg<std::optional<std::string>>("shortcut"));
              return answer(
                  tarnwick::shortcuts::update_global_shortcut(call.app(), std::move(shortcut)),
                  error::AppError::other);
            });
}

}  // namespace tarnwick::commands::shortcuts
