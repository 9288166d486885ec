#pragma once

#include <string>

namespace tarnwick::testing {

struct ShellCommandResult {
  bool succeeded = false;  // it ran and ended with status 0
  std::string output;      // what it printed on standard output
};

// Runs `command` with /bin/sh and waits for it to end. Add "2>&1" to read its errors too.
ShellCommandResult run_shell_command(const std::string& command);

}  // namespace tarnwick::testing
