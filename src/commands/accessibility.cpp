/*
 * Registers the two accessibility commands, both Sync, so they run on the main thread. Each asks
 * is_accessibility_trusted through the platform's accessibility handle; they differ only in the
 * Prompt passed and in what reaches the page.
 */
#include "commands/accessibility.h"

#include "bindings/command_names.h"
#include "bindings/dispatcher.h"
#include "text/ax/macos.h"

namespace tarnwick::commands::accessibility {

void register_commands(bindings::CommandTable& table) {
  using bindings::Call;
  using bindings::CommandOutcome;
  using text::ax::macos::Prompt;
  table.add(bindings::command_names::CHECK_ACCESSIBILITY, bindings::Execution::Sync,
            [](Call& call) -> CommandOutcome {
              // With Prompt::No, the result of the check becomes the answer as is.
              return text::ax::macos::is_accessibility_trusted(*call.app().platform().accessibility,
                                                               Prompt::No);
            });
  table.add(bindings::command_names::REQUEST_ACCESSIBILITY, bindings::Execution::Sync,
            [](Call& call) -> CommandOutcome {
              (void)text::ax::macos::is_accessibility_trusted(*call.app().platform().accessibility,
                                                              Prompt::Yes);
              // The Prompt::Yes result is dropped, so the page gets null and learns the status
              // only by calling check_accessibility.
              return nullptr;
            });
}

}  // namespace tarnwick::commands::accessibility
