#pragma once

#include <vector>

#include "shell/config.h"

namespace tarnwick::config {

// The windows the shell creates, hidden, when the application is built: "main", "bubble",
// "notch" and "review", in that order. "onboarding" and "whats-new" are created later by their
// owners and are not declared here.
std::vector<shell::WindowConfig> declared_windows();

}  // namespace tarnwick::config
