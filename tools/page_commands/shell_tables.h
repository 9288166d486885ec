#pragma once

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

namespace tarnwick::page_commands {

// Where the pages keep the module, from the top of the source tree.
inline constexpr const char* SHELL_TABLES_PATH = "web/src/bridge/shell-tables.ts";

// What the pages share with the native side besides the commands, each list in the order the
// module gives it.
struct ShellTables {
  // Every event a page hears or sends.
  std::vector<std::string> events;
  // The shell operations the pages may call, by full name ("window:set_size").
  std::vector<std::string> operations;
  // The labels of the windows that show a page.
  std::vector<std::string> windows;
  // The settings record of a fresh installation, in the pages' form.
  nlohmann::ordered_json default_settings;
};

// The pages' module of `tables`: one constant object per list, keyed by the camel-cased name
// ("dictation:state" is `dictationState`), with a type of its values, then the default settings.
std::string render_shell_tables(const ShellTables& tables);

// The program's own tables: the event names, the page permissions, the windows that show a page
// and the settings defaults.
ShellTables program_shell_tables();

}  // namespace tarnwick::page_commands
