#pragma once

#include "config/identity.h"
#include "shell/config.h"

namespace tarnwick::config {

// The generated application context: identity, package information, the declared windows, the
// facility, build and bundle settings and the default window icon, freshly materialised from the
// program's constants. A constant that does not parse is a bug of the build and throws
// std::logic_error; start-up builds the context on its own thread (context_thread.h).
shell::AppConfig inner();

}  // namespace tarnwick::config
