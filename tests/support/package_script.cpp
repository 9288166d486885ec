#include "support/package_script.h"

#include <string>

#include "support/shell_command.h"

namespace tarnwick::testing {

std::filesystem::path package_program(const std::filesystem::path& program,
                                      const std::filesystem::path& out) {
  auto packaged =
      run_shell_command(std::string(TARNWICK_SOURCE_DIR) + "/scripts/package --binary '" +
                        program.string() + "' --out '" + out.string() + "'");
  if (!packaged.succeeded) return {};
  // The script's last line names the archive.
  auto& printed = packaged.output;
  while (!printed.empty() && printed.back() == '\n') printed.pop_back();
  return printed.substr(printed.find_last_of('\n') + 1);
}

}  // namespace tarnwick::testing
