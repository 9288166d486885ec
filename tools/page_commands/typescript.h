#pragma once

#include <string>
#include <vector>

#include "bindings/descriptions/type_collection.h"

namespace tarnwick::page_commands {

// Where the pages keep the module, from the top of the source tree.
inline constexpr const char* MODULE_PATH = "web/src/bridge/commands.ts";

// The pages' command module: every named type of `types`, then the `commands` object with one
// method per description, in the order given.
std::string render_typescript(
    const std::vector<bindings::descriptions::CommandDescription>& commands,
    const bindings::descriptions::TypeCollection& types);

// The module for the program's own command table.
std::string render_program_module();

}  // namespace tarnwick::page_commands
