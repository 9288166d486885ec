/*
 * Writes and reads whole files and reports a failure as the system's error text. `replace_file`
 * creates the parent folders and writes the content to "<path>.tmp". It then renames that file
 * over `path`, and removes the temporary file when the write or the rename fails. `read_file`
 * streams the whole file into a string.
 */
#include "storage/file_write.h"

#include <cerrno>
#include <cstring>
#include <fstream>
#include <sstream>
#include <system_error>

namespace tarnwick::storage::file_write {

namespace {

std::string last_os_error() { return std::generic_category().message(errno); }

}  // namespace

std::expected<void, std::string> replace_file(const std::filesystem::path& path,
                                              std::string_view contents) {
  std::error_code error;
  std::filesystem::create_directories(path.parent_path(), error);
  if (error) return std::unexpected(error.message());
  auto temporary = path;
  temporary += ".tmp";
  {
    // Cleared so that a stale errno from an earlier call is not reported as this open's failure.
    errno = 0;
    std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
    if (!out) return std::unexpected(last_os_error());
    out.write(contents.data(), static_cast<std::streamsize>(contents.size()));
    out.flush();
    if (!out) {
      auto failure = last_os_error();
      std::filesystem::remove(temporary, error);
      return std::unexpected(std::move(failure));
    }
  }
  // The stream's scope has ended, so the temporary file is closed and flushed before it is renamed
  // over the target.
  std::filesystem::rename(temporary, path, error);
  if (error) {
    std::error_code ignored;
    // A separate error code, so that the cleanup cannot overwrite the rename's error that is
    // returned below.
    std::filesystem::remove(temporary, ignored);
    return std::unexpected(error.message());
  }
  return {};
}

std::expected<std::string, std::string> read_file(const std::filesystem::path& path) {
  errno = 0;
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::unexpected(last_os_error());
  std::stringstream contents;
  contents << in.rdbuf();
  if (in.bad()) return std::unexpected(last_os_error());
  return contents.str();
}

}  // namespace tarnwick::storage::file_write
