#pragma once

#include <string>

#include "base/error.h"
#include "shell/call_job.h"

namespace tarnwick::bindings {

// The error of a page call whose command could not be started because the runtime is ending;
// it reaches the page through `answer` like any command's error.
inline error::AppError runtime_shutting_down() {
  return error::AppError::other(std::string(shell::RUNTIME_SHUTTING_DOWN));
}

}  // namespace tarnwick::bindings
