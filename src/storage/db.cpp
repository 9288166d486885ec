#include "storage/db.h"

namespace tarnwick::storage::db {

// FIXME: the encrypted connection, its key and schema are not opened yet; the handle only
// remembers which file it stands for.
std::expected<std::shared_ptr<Database>, DbError> Database::open(std::filesystem::path path) {
  return std::shared_ptr<Database>(new Database(std::move(path)));
}

std::expected<void, DbError> Database::reopen(std::filesystem::path path) {
  std::lock_guard lock(mutex_);
  path_ = std::move(path);
  return {};
}

std::filesystem::path Database::path() const {
  std::lock_guard lock(mutex_);
  return path_;
}

}  // namespace tarnwick::storage::db
