#pragma once

#include <vector>

#include "bindings/descriptions/type_collection.h"

namespace tarnwick::bindings::descriptions {

// One description per page command, in the order of the pages' command object; registers every
// record the commands reach in `types`.
std::vector<CommandDescription> describe_commands(TypeCollection& types);

}  // namespace tarnwick::bindings::descriptions
