/*
 * Registers the companion bar and review panel commands as synchronous handlers: two share one
 * hide helper that answers null, and the position update reads x and y as doubles, returning the
 * first argument error unchanged, before passing them on.
 */
#include "commands/companion.h"

#include "base/try.h"
#include "bindings/command_names.h"
#include "bindings/dispatcher.h"
#include "commands/command_answer.h"
#include "panels/companion_bar.h"
#include "panels/panels.h"

namespace tarnwick::commands::companion {

namespace {

using bindings::Call;
using bindings::CommandOutcome;
namespace names = bindings::command_names;

CommandOutcome hide(Call& call, panels::PanelWindow window) {
  panels::hide_logged(call.app(), window);
  return nullptr;
}

CommandOutcome update_companion_position(Call& call) {
  const auto x = TRY(call.arg<double>("x"));
  const auto y = TRY(call.arg<double>("y"));
  // A failed save reaches the page as a storage error with the lower layer's text.
  return answer(bubble::update_companion_position(call.app(), x, y), error::AppError::storage);
}

}  // namespace

void register_commands(bindings::CommandTable& table) {
  using enum bindings::Execution;
  table.add(names::HIDE_COMPANION_CMD, Sync,
            [](Call& call) { return hide(call, panels::PanelWindow::CompanionBar); });
  table.add(names::UPDATE_COMPANION_POSITION, Sync, update_companion_position);
  table.add(names::HIDE_REVIEW_PANEL_CMD, Sync,
            [](Call& call) { return hide(call, panels::PanelWindow::ReviewPanel); });
}

}  // namespace tarnwick::commands::companion
