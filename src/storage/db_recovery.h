#pragma once

#include <expected>
#include <filesystem>
#include <memory>

#include "storage/db.h"

namespace tarnwick::shell {
class App;
}

namespace tarnwick::storage::db_recovery {

// Opens the history database at `path` for start-up.
std::expected<std::shared_ptr<db::Database>, db::DbError> open_and_notify(shell::App& app,
                                                                          const std::filesystem::path& path);

}  // namespace tarnwick::storage::db_recovery
