#include "bindings/descriptions/commands.h"

#include "bindings/descriptions/command_rows.h"

namespace tarnwick::bindings::descriptions {

namespace rows {

void Rows::add(std::string name, Runs runs, std::vector<Parameter> parameters, TypePtr result,
               std::string documentation) {
  // The device list's body is plain; only the dispatcher moves it off the main thread, because a
  // hanging audio driver could hold it for seconds.
  const bool asynchronous = runs_as_task(runs) && name != "list_input_devices";
  rows_.push_back(CommandDescription{.name = std::move(name),
                                     .asynchronous = asynchronous,
                                     .documentation = std::move(documentation),
                                     .parameters = std::move(parameters),
                                     .result = std::move(result),
                                     .runs = runs});
}

}  // namespace rows

std::vector<CommandDescription> describe_commands(TypeCollection& types) {
  rows::Rows rows(types);
  rows::add_window_commands(rows);
  rows::add_account_commands(rows);
  rows::add_history_and_app_commands(rows);
  return rows.take();
}

}  // namespace tarnwick::bindings::descriptions
