#pragma once

#include <memory>

#include "bindings/dispatcher.h"

namespace tarnwick::bindings {

// The command table of every page command, built once at start-up.
std::shared_ptr<const Dispatcher> builder();

}  // namespace tarnwick::bindings
