#include "page_commands/shell_tables.h"

#include <fmt/format.h>

#include <string_view>

#include "base/event_names.h"
#include "config/page_permissions.h"
#include "config/windows.h"
#include "services/onboarding.h"
#include "services/whats_new/whats_new.h"
#include "shell/window_reports.h"
#include "storage/settings_model.h"
#include "updates/updater_operations.h"

namespace tarnwick::page_commands {

namespace {

constexpr const char* HEADER =
    "// Generated from the native tables by scripts/generate-page-commands; do not edit.\n"
    "\n"
    "import type { PublicAppSettings } from \"./commands\";\n";

// Event names, operations and labels separate their words with ':', '-' or '_'.
std::string key_of(std::string_view name) {
  std::string out;
  bool upper = false;
  for (const char c : name) {
    if (c == ':' || c == '-' || c == '_') {
      upper = !out.empty();
      continue;
    }
    out += upper && c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
    upper = false;
  }
  return out;
}

std::string render_names(std::string_view comment, std::string_view constant, std::string_view type,
                         const std::vector<std::string>& names) {
  std::string out = fmt::format("\n// {}\nexport const {} = {{\n", comment, constant);
  for (const auto& name : names) out += fmt::format("  {}: \"{}\",\n", key_of(name), name);
  out += "} as const;\n";
  return out + fmt::format("\nexport type {} = (typeof {})[keyof typeof {}];\n", type, constant,
                           constant);
}

}  // namespace

std::string render_shell_tables(const ShellTables& tables) {
  std::string out = HEADER;
  out += render_names("The events between the native side and the pages.", "EVENTS", "EventName",
                      tables.events);
  out += render_names("The shell operations the pages may call.", "SHELL_OPERATIONS",
                      "ShellOperation", tables.operations);
  out += render_names("The labels of the windows that show a page.", "WINDOW_LABELS", "WindowLabel",
                      tables.windows);
  out += fmt::format(
      "\n// The settings of a fresh installation.\n"
      "export const DEFAULT_SETTINGS: Readonly<PublicAppSettings> = Object.freeze({});\n",
      tables.default_settings.dump(2));
  return out;
}

ShellTables program_shell_tables() {
  ShellTables tables;
  for (const auto name : event_names::ALL) tables.events.emplace_back(name);
  for (const auto name : {shell::WINDOW_MOVED_EVENT, shell::WINDOW_FOCUS_CHANGED_EVENT,
                          updates::DOWNLOAD_PROGRESS_EVENT, updates::INSTALL_PROGRESS_EVENT}) {
    tables.events.emplace_back(name);
  }
  for (const auto& [name, entries] : config::page_permissions().allowed) {
    tables.operations.push_back(name);
  }
  for (const auto& window : config::declared_windows()) tables.windows.push_back(window.label);
  tables.windows.emplace_back(services::onboarding::WINDOW_LABEL);
  tables.windows.emplace_back(services::whats_new::WINDOW_LABEL);
  tables.default_settings = storage::models::to_public_json(storage::models::PublicAppSettings{});
  return tables;
}

}  // namespace tarnwick::page_commands
