/*
 * Works out the per-user folders on Linux and reports each failure as text instead of throwing.
 * The data and log folders come from an XDG variable when it holds an absolute path, and otherwise
 * from a fixed path under $HOME; the log folder adds the identifier and "logs". The downloads
 * folder asks the xdg-user-dir tool first and falls back to $HOME/Downloads. The resource folder
 * is the one holding the file that /proc/self/exe points to.
 */
#include "shell/paths.h"

#include <array>
#include <cstdio>
#include <cstdlib>
#include <memory>

namespace tarnwick::shell::paths {

namespace {

std::expected<std::filesystem::path, std::string> xdg_dir(const char* variable,
                                                          const char* home_relative) {
  // Only an absolute value counts: an empty or relative value such as "data" falls back to $HOME
  // as if the variable were unset.
  if (const char* value = std::getenv(variable); value && *value == '/') return std::filesystem::path(value);
  const char* home = std::getenv("HOME");
  if (!home || !*home) return std::unexpected(std::string("unknown path: $HOME is not set"));
  return std::filesystem::path(home) / home_relative;
}

}  // namespace

std::expected<std::filesystem::path, std::string> app_data_dir(std::string_view identifier) {
  auto base = xdg_dir("XDG_DATA_HOME", ".local/share");
  if (!base) return base;
  return *base / identifier;
}

std::expected<std::filesystem::path, std::string> app_log_dir(std::string_view identifier) {
  auto base = xdg_dir("XDG_STATE_HOME", ".local/state");
  if (!base) return base;
  return *base / identifier / "logs";
}

std::expected<std::filesystem::path, std::string> download_dir() {
  // xdg-user-dir answers $HOME itself when no Downloads folder is configured; that is no answer.
  std::unique_ptr<FILE, decltype(&pclose)> pipe(popen("xdg-user-dir DOWNLOAD 2>/dev/null", "r"), pclose);
  if (pipe) {
    std::array<char, 4096> buffer{};
    // Only the first line of output, up to 4095 characters, is read; a tool that is missing or
    // prints nothing leads to the fallback below.
    if (std::fgets(buffer.data(), buffer.size(), pipe.get())) {
      std::string line(buffer.data());
      while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.pop_back();
      const char* home = std::getenv("HOME");
      // A line that is not absolute, or that is exactly $HOME, is ignored; when $HOME is unset,
      // any absolute line is taken.
      if (!line.empty() && line.front() == '/' && (!home || std::filesystem::path(line) != home)) {
        return std::filesystem::path(line);
      }
    }
  }
  const char* home = std::getenv("HOME");
  if (!home || !*home) return std::unexpected(std::string("unknown path: $HOME is not set"));
  return std::filesystem::path(home) / "Downloads";
}

std::expected<std::filesystem::path, std::string> resource_dir() {
  std::error_code error;
  // The link resolves to the executable file itself, so the folder is the same however the program
  // was started.
  const auto executable = std::filesystem::read_symlink("/proc/self/exe", error);
  if (error) return std::unexpected("unknown path: " + error.message());
  return executable.parent_path();
}

}  // namespace tarnwick::shell::paths
