/*
 * Builds the single dispatcher that routes every page command. Each command module adds its
 * handlers to one shared CommandTable. The filled table is then moved into a const Dispatcher,
 * together with the function that describes the commands.
 */
#include "app/command_registry.h"

#include "bindings/descriptions/commands.h"
#include "commands/accessibility.h"
#include "commands/ai_actions.h"
#include "commands/app.h"
#include "commands/audio.h"
#include "commands/auth.h"
#include "commands/companion.h"
#include "commands/dictation.h"
#include "commands/export.h"
#include "commands/onboarding.h"
#include "commands/overlay.h"
#include "commands/release_info.h"
#include "commands/review.h"
#include "commands/settings.h"
#include "commands/share.h"
#include "commands/shortcuts.h"
#include "commands/stats.h"
#include "commands/updates.h"
#include "commands/whats_new.h"
#include "commands/words.h"

namespace tarnwick::bindings {

// Each module writes into the same table in the order listed. Any later call can still add entries
// to the table. Once take() moves the contents out, nothing further can be registered. The
// Dispatcher is shared as const, so the running app only reads it.
std::shared_ptr<const Dispatcher> builder() {
  CommandTable table;
  commands::app::register_commands(table);
  commands::accessibility::register_commands(table);
  commands::auth::register_commands(table);
  commands::dictation_commands::register_commands(table);
  commands::review::register_commands(table);
  commands::ai_actions::register_commands(table);
  commands::stats::register_commands(table);
  commands::export_::register_commands(table);
  commands::audio::register_commands(table);
  commands::onboarding::register_commands(table);
  commands::settings::register_commands(table);
  commands::overlay::register_commands(table);
  commands::companion::register_commands(table);
  commands::words::register_commands(table);
  commands::share::register_commands(table);
  commands::shortcuts::register_commands(table);
  commands::whats_new::register_commands(table);
  commands::release_info::register_commands(table);
  commands::updates::register_commands(table);
  // describe_commands is passed as a function rather than called here. The Dispatcher can
  // therefore produce command descriptions on demand, from the same source the pages' bindings
  // use.
  return std::make_shared<const Dispatcher>(table.take(), descriptions::describe_commands);
}

}  // namespace tarnwick::bindings
