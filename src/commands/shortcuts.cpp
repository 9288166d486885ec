#include "commands/shortcuts.h"

#include <nlohmann/json.hpp>

#include "base/event_names.h"
#include "base/try.h"
#include "bindings/command_names.h"
#include "bindings/dispatcher.h"
#include "commands/command_answer.h"
#include "dictation/managed_shortcut.h"
#include "shell/events.h"

namespace tarnwick::commands::shortcuts {

namespace {

// The registered text with no error, the refused text with the desktop's reason, or both null.
nlohmann::ordered_json to_json(const tarnwick::shortcuts::ManagedShortcut& shortcut) {
  if (shortcut.refused) {
    return {{"shortcut", shortcut.refused->shortcut}, {"error", shortcut.refused->reason}};
  }
  return {
      {"shortcut", shortcut.registered ? nlohmann::ordered_json(*shortcut.registered) : nullptr},
      {"error", nullptr}};
}

}  // namespace

void register_commands(bindings::CommandTable& table) {
  namespace names = bindings::command_names;
  using bindings::Call;
  using bindings::CommandOutcome;
  using bindings::Execution;
  table.add(names::UPDATE_GLOBAL_SHORTCUT, Execution::Sync, [](Call& call) -> CommandOutcome {
    auto shortcut = TRY(call.arg<std::optional<std::string>>("shortcut"));
    const auto before = tarnwick::shortcuts::registration();
    auto updated = tarnwick::shortcuts::update_global_shortcut(call.app(), std::move(shortcut));
    // The pages show the shortcut with the settings, and whether it works beside it. A settings
    // save tells them itself.
    if (tarnwick::shortcuts::registration() != before) {
      events::emit_logged(call.app(), event_names::SETTINGS_UPDATED);
    }
    return answer(std::move(updated), error::AppError::other);
  });
  table.add(names::GET_SHORTCUT_REGISTRATION, Execution::Sync, [](Call&) -> CommandOutcome {
    return to_json(
        TRY(commands::typed(tarnwick::shortcuts::registration(), error::AppError::other)));
  });
}

}  // namespace tarnwick::commands::shortcuts
