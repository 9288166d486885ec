#pragma once

#include <expected>
#include <filesystem>
#include <string>

namespace tarnwick::shell::paths {

// Per-user folders on Linux, from the XDG variables with their usual fallbacks under $HOME.
// `identifier` is the bundle identifier that names the app's own folders.
std::expected<std::filesystem::path, std::string> app_data_dir(std::string_view identifier);
std::expected<std::filesystem::path, std::string> app_log_dir(std::string_view identifier);
std::expected<std::filesystem::path, std::string> download_dir();
// The folder holding the running executable.
std::expected<std::filesystem::path, std::string> resource_dir();

}  // namespace tarnwick::shell::paths
