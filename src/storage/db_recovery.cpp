#include "storage/db_recovery.h"

namespace tarnwick::storage::db_recovery {

// FIXME: an unreadable file is not quarantined yet.
std::expected<std::shared_ptr<db::Database>, db::DbError> open_and_notify(shell::App&,
                                                                          const std::filesystem::path& path) {
  return db::Database::open(path);
}

}  // namespace tarnwick::storage::db_recovery
