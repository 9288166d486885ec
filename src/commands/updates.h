#pragma once

namespace tarnwick::bindings {
class CommandTable;
}

namespace tarnwick::commands::updates {

// `check_beta_update`, `download_beta_update`, `install_beta_update`, `check_dev_update`,
// `download_dev_update`, `install_dev_update`.
void register_commands(bindings::CommandTable& table);

}  // namespace tarnwick::commands::updates
