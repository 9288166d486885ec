#include "storage/db.h"

#include <fstream>
#include <system_error>

namespace tarnwick::storage::db {

// FIXME: the encrypted connection, its key and schema are not opened yet; the handle only
// remembers which file it stands for.
std::expected<std::shared_ptr<Database>, DbError> Database::open(std::filesystem::path path) {
  return std::shared_ptr<Database>(new Database(std::move(path)));
}

std::expected<void, DbError> Database::reopen(std::filesystem::path path) {
  // As the real open will: the folder and the file are created, and a folder that cannot be
  // made fails the switch with the current database left in use.
  std::error_code created;
  std::filesystem::create_directories(path.parent_path(), created);
  if (created) return std::unexpected(DbError{"database encryption error: " + created.message()});
  if (!std::ofstream(path, std::ios::app)) {
    return std::unexpected(DbError{"database encryption error: cannot create " + path.string()});
  }
  std::lock_guard lock(mutex_);
  path_ = std::move(path);
  return {};
}

std::filesystem::path Database::path() const {
  std::lock_guard lock(mutex_);
  return path_;
}

}  // namespace tarnwick::storage::db
