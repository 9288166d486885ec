/*
 * Builds the dispatcher that serves the pages' commands. Each command module registers its
 * handlers into one CommandTable, and the filled table becomes a Dispatcher shared as a const
 * object, so no command is added after this returns.
 */
#include "bindings/builder.h"

#include "commands/ai_actions.h"
#include "commands/app.h"
#include "text/ax/macos.h"
#include "commands/auth.h"
#include "commands/dictation/controller.h"
#include "commands/dictation/pipeline.h"
#include "commands/dictation/readiness.h"
#include "commands/dictation/retry.h"
#include "commands/export.h"
#include "commands/review.h"
#include "commands/stats.h"
#include "commands/audio.h"
#include "commands/onboarding.h"
#include "commands/settings.h"
#include "commands/words.h"
#include "commands/share.h"
#include "shortcuts.h"

namespace tarnwick::bindings {

// Each call starts from an empty table and runs every registration again, yielding a separate
// dispatcher.
std::shared_ptr<const Dispatcher> builder() {
  CommandTable table;
  commands::app::register_commands(table);
  text::ax::macos::register_commands(table);
  commands::auth::register_commands(table);
  commands::dictation::readiness::register_commands(table);
  commands::dictation::controller::register_commands(table);
  commands::dictation::pipeline::register_commands(table);
  commands::dictation::retry::register_commands(table);
  commands::review::register_commands(table);
  commands::ai_actions::register_commands(table);
  commands::stats::register_commands(table);
  commands::export_::register_commands(table);
  commands::audio::register_commands(table);
  commands::onboarding::register_commands(table);
  commands::settings::register_commands(table);
  commands::words::register_commands(table);
  commands::share::register_commands(table);
  shortcuts::register_commands(table);
  // take() hands the table's contents to the Dispatcher; the table is not used afterwards.
  return std::make_shared<const Dispatcher>(table.take());
}

}  // namespace tarnwick::bindings
