#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "page_commands/shell_tables.h"
#include "page_commands/typescript.h"

namespace tarnwick::page_commands {
namespace {

std::string read_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

std::string checked_in(const char* path) {
  return read_file(std::string(TARNWICK_SOURCE_DIR) + "/" + path);
}

// The pages call the native side only through this module, so it must say what the command table
// says: names, order, argument keys, and which answers come in a result envelope.
TEST(PageCommandsTest, CheckedInModuleMatchesTheCommandDescriptions) {
  EXPECT_TRUE(checked_in(MODULE_PATH) == render_program_module())
      << MODULE_PATH
      << " differs from the native command descriptions; run scripts/generate-page-commands and "
         "commit the result";
}

// The pages name events, shell operations and windows only through this module, so a name
// changed on one side alone fails here rather than as a page that silently hears nothing.
TEST(PageCommandsTest, CheckedInShellTablesMatchTheNativeTables) {
  EXPECT_TRUE(checked_in(SHELL_TABLES_PATH) == render_shell_tables(program_shell_tables()))
      << SHELL_TABLES_PATH
      << " differs from the native tables; run scripts/generate-page-commands and commit the "
         "result";
}

TEST(PageCommandsTest, ShellTablesKeyEachNameByItsWords) {
  const ShellTables tables{
      .events = {"dictation:state", "audio-level", "app:update-check-requested"},
      .operations = {"window:set_size"},
      .windows = {"main", "whats-new"},
      .default_settings = {{"tone", "natural"}},
  };
  const auto module = render_shell_tables(tables);
  for (const auto* line : {
           "  dictationState: \"dictation:state\",\n",
           "  audioLevel: \"audio-level\",\n",
           "  appUpdateCheckRequested: \"app:update-check-requested\",\n",
           "  windowSetSize: \"window:set_size\",\n",
           "  main: \"main\",\n",
           "  whatsNew: \"whats-new\",\n",
           "export type EventName = (typeof EVENTS)[keyof typeof EVENTS];\n",
           "Object.freeze({\n  \"tone\": \"natural\"\n});\n",
       }) {
    SCOPED_TRACE(line);
    EXPECT_NE(module.find(line), std::string::npos) << module;
  }
}

}  // namespace
}  // namespace tarnwick::page_commands
