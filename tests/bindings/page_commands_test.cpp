#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "page_commands/typescript.h"

namespace tarnwick::page_commands {
namespace {

std::string read_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// The pages call the native side only through this module, so it must say what the command table
// says: names, order, argument keys, and which answers come in a result envelope.
TEST(PageCommandsTest, CheckedInModuleMatchesTheCommandDescriptions) {
  const auto checked_in = read_file(std::string(TARNWICK_SOURCE_DIR) + "/" + MODULE_PATH);
  EXPECT_TRUE(checked_in == render_program_module())
      << MODULE_PATH
      << " differs from the native command descriptions; run scripts/generate-page-commands and "
         "commit the result";
}

}  // namespace
}  // namespace tarnwick::page_commands
