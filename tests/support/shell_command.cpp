#include "support/shell_command.h"

#include <array>
#include <cstdio>
#include <memory>

namespace tarnwick::testing {

ShellCommandResult run_shell_command(const std::string& command) {
  ShellCommandResult result;
  std::unique_ptr<FILE, int (*)(FILE*)> pipe(::popen(command.c_str(), "r"), ::pclose);
  if (!pipe) return result;
  std::array<char, 4096> buffer{};
  while (const auto got = std::fread(buffer.data(), 1, buffer.size(), pipe.get())) {
    result.output.append(buffer.data(), got);
  }
  result.succeeded = ::pclose(pipe.release()) == 0;
  return result;
}

}  // namespace tarnwick::testing
