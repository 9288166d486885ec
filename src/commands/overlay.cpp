/*
 * Exposes the notch and floating-overlay window controls as page commands. Each handler reads its
 * named arguments from the call and passes them, with the app, to the matching notch_overlay
 * function. A failure is turned into AppError::other through typed or answer. All five commands
 * are registered as Sync, so the window work runs within the call.
 */
#include "commands/overlay.h"

#include "base/try.h"
#include "bindings/command_names.h"
#include "bindings/dispatcher.h"
#include "commands/command_answer.h"
#include "panels/floating_pill.h"
#include "panels/notch_panel.h"

namespace tarnwick::commands::overlay {

namespace {

using bindings::Call;
using bindings::CommandOutcome;
namespace names = bindings::command_names;
namespace notch = notch_overlay;

CommandOutcome get_notch_placement(Call& call) {
  // A failed query becomes AppError::other. A query that succeeds but finds no placement answers
  // null; otherwise the answer is the placement's JSON.
  auto placement = TRY(typed(notch::query_notch_placement(call.app()), error::AppError::other));
  if (!placement) return nullptr;
  return notch::to_json(*placement);
}

CommandOutcome set_notch_click_through(Call& call) {
  // A missing or ill-typed argument ends the command with that argument's error before the notch
  // is touched.
  const auto ignore = TRY(call.arg<bool>("ignore"));
  const auto width = TRY(call.arg<double>("interactiveWidth"));
  const auto height = TRY(call.arg<double>("interactiveHeight"));
  return answer(notch::set_notch_click_through(call.app(), ignore, width, height),
                error::AppError::other);
}

CommandOutcome set_floating_overlay_click_through(Call& call) {
  const auto ignore = TRY(call.arg<bool>("ignore"));
  return answer(notch::set_floating_overlay_click_through(call.app(), ignore),
                error::AppError::other);
}

CommandOutcome update_floating_overlay_position(Call& call) {
  const auto x = TRY(call.arg<double>("x"));
  const auto y = TRY(call.arg<double>("y"));
  return answer(notch::update_floating_overlay_position(call.app(), x, y), error::AppError::other);
}

}  // namespace

void register_commands(bindings::CommandTable& table) {
  using enum bindings::Execution;
  table.add(names::GET_NOTCH_PLACEMENT, Sync, get_notch_placement);
  table.add(names::REFRESH_NOTCH_OVERLAY, Sync, [](Call& call) {
    return answer(notch::refresh_notch_overlay(call.app()), error::AppError::other);
  });
  table.add(names::SET_NOTCH_CLICK_THROUGH, Sync, set_notch_click_through);
  table.add(names::SET_FLOATING_OVERLAY_CLICK_THROUGH, Sync, set_floating_overlay_click_through);
  table.add(names::UPDATE_FLOATING_OVERLAY_POSITION, Sync, update_floating_overlay_position);
}

}  // namespace tarnwick::commands::overlay
