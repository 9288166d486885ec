#pragma once

#include <expected>
#include <filesystem>
#include <string>
#include <string_view>

namespace tarnwick::storage::file_write {

// Creates the file's folder and its parents, then replaces the file's whole content by writing a
// temporary file beside it and renaming it over the file, so a reader never sees half a file.
// Fails with the operating system's error text.
std::expected<void, std::string> replace_file(const std::filesystem::path& path,
                                              std::string_view contents);

// The whole content of a file, or the operating system's error text.
std::expected<std::string, std::string> read_file(const std::filesystem::path& path);

}  // namespace tarnwick::storage::file_write
