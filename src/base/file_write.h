#pragma once

#include <expected>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

namespace tarnwick::file_write {

// Creates `folder` and its missing parents, each folder it creates readable by the user only
// (0700): the app's data and logs are nobody else's business. Folders that exist are left as they
// are. Fails with the operating system's error text.
std::expected<void, std::string> create_private_folders(const std::filesystem::path& folder);

// Creates the file's folder as `create_private_folders` does, then replaces the file's whole
// content: the text goes to a temporary file of a name of its own beside it (readable by the user
// only), reaches the disk and is renamed over the file, so a reader or a crash never sees half a
// file. The writers of one file take turns (one lock per file for the whole process), so
// concurrent saves neither fail nor tear. Fails with the operating system's error text.
// Thread-safe; blocks on the file system.
std::expected<void, std::string> replace_file(const std::filesystem::path& path,
                                              std::string_view contents);
// The same, with the text made by `contents` while this file's turn is held: of two saves of one
// file, the one that made its text later is the one left on disk.
std::expected<void, std::string> replace_file_with(const std::filesystem::path& path,
                                                   const std::function<std::string()>& contents);

// Removes from `folder` the temporary files a save cut off by a crash left behind
// ("<name>.tmp-" and six letters or digits, plain files only; links and anything else stay). Each
// is removed while its file's turn is held, so a save running now in this process is never
// disturbed. Gives the paths removed; a folder that cannot be listed gives none. Blocks on the
// file system.
std::vector<std::filesystem::path> sweep_temporaries(const std::filesystem::path& folder);

// Creates the file `path` (its folder must exist) holding `contents`, readable by the user only.
// Never replaces a file: when the name is taken it fails with std::errc::file_exists. A file left
// half written by a failing write is removed. Blocks on the file system.
std::expected<void, std::error_code> create_new_file(const std::filesystem::path& path,
                                                     std::string_view contents);

// The whole content of a file, or the operating system's error text.
std::expected<std::string, std::string> read_file(const std::filesystem::path& path);

}  // namespace tarnwick::file_write
