#include "commands/updates.h"

#include "bindings/command_names.h"
#include "bindings/dispatcher.h"
#include "commands/updates/beta_updater.h"
#include "commands/updates/dev_updater.h"

namespace tarnwick::commands::updates {

namespace {

using Operation = bindings::CommandOutcome (*)(shell::App&);

void add(bindings::CommandTable& table, std::string_view name, bindings::Execution execution,
         Operation operation) {
  table.add(name, execution, [operation](bindings::Call& call) { return operation(call.app()); });
}

}  // namespace

void register_commands(bindings::CommandTable& table) {
  namespace names = bindings::command_names;
  using bindings::Execution;
  add(table, names::CHECK_BETA_UPDATE, Execution::Async, beta_updater::check_beta_update);
  // A download waits on the update host as long as it takes: any number of them asked for keeps
  // within the bound of the app's other waits on a server.
  add(table, names::DOWNLOAD_BETA_UPDATE, Execution::ServiceLine,
      beta_updater::download_beta_update);
  // Tasks, though the page hears back only once the bundle has been replaced: unpacking a bundle
  // on the main thread would stop every window, the tray and the shortcut meanwhile.
  add(table, names::INSTALL_BETA_UPDATE, Execution::Async, beta_updater::install_beta_update);
  add(table, names::CHECK_DEV_UPDATE, Execution::Async, dev_updater::check_dev_update);
  add(table, names::DOWNLOAD_DEV_UPDATE, Execution::ServiceLine, dev_updater::download_dev_update);
  add(table, names::INSTALL_DEV_UPDATE, Execution::Async, dev_updater::install_dev_update);
}

}  // namespace tarnwick::commands::updates
