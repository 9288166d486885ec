/*
 * Turns the build's release facts and the developer tools' state into ordered JSON with camelCase
 * keys. It registers the four commands that read those facts or change the tools' visibility, all
 * as Sync.
 */
#include "commands/release_info.h"

#include "base/try.h"
#include "bindings/command_names.h"
#include "bindings/dispatcher.h"
#include "commands/command_answer.h"

namespace tarnwick::commands::release_info {

nlohmann::ordered_json to_json(const config::ReleaseInfo& info) {
  return {
      {"channel", config::channel_name(info.channel)},
      {"hasDevTools", info.has_dev_tools},
      {"forceOnboardingEveryLaunch", info.force_onboarding_every_launch},
      {"autoUpdateEnabled", info.auto_update_enabled},
  };
}

nlohmann::ordered_json to_json(const services::dev_tools::DevToolsState& state) {
  return {{"available", state.available}, {"visible", state.visible}};
}

void register_commands(bindings::CommandTable& table) {
  namespace names = bindings::command_names;
  using bindings::Call;
  using bindings::CommandOutcome;
  using bindings::Execution;
  table.add(names::GET_RELEASE_INFO, Execution::Sync,
            [](Call&) -> CommandOutcome { return to_json(config::release_info()); });
  table.add(names::IS_DEV_BUILD, Execution::Sync,
            [](Call&) -> CommandOutcome { return config::IS_DEV_BUILD; });
  table.add(names::GET_DEV_TOOLS_STATE, Execution::Sync,
            [](Call&) -> CommandOutcome { return to_json(services::dev_tools::state()); });
  // The only command here that can fail: either the visible argument is missing, or set_visible
  // refuses and the refusal is mapped to AppError::invalid. On success it answers the tools' state
  // as set_visible returns it.
  table.add(names::SET_DEV_TOOLS_VISIBLE, Execution::Sync, [](Call& call) -> CommandOutcome {
    const auto visible = TRY(call.arg<bool>("visible"));
    return to_json(
        TRY(commands::typed(services::dev_tools::set_visible(visible), error::AppError::invalid)));
  });
}

}  // namespace tarnwick::commands::release_info
