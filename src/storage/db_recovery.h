#pragma once

#include <expected>
#include <filesystem>
#include <memory>
#include <string_view>

#include "storage/db.h"

namespace tarnwick::shell {
class App;
}

namespace tarnwick::storage::db_recovery {

// Registered with the app when the start-up open moved the history aside: the fresh database
// knows nothing of the recordings the old one referenced.
struct QuarantinedHistory {
  std::filesystem::path kept_at;
};

// Opens the history database at `path` for start-up. An existing file that cannot be opened
// although its key was obtained is moved aside as "<name>.db.unreadable-<local %Y%m%d-%H%M%S>"
// ("-1", "-2", ... when taken), a fresh database is started in its place and the user is told
// where the old file is, without waiting for them; a `QuarantinedHistory` is then registered with
// `app`. A keychain failure moves nothing. Main
// thread, once, before the handle is shared; the dialog facility must exist.
[[nodiscard]] std::expected<std::shared_ptr<db::Database>, db::DbError> open_and_notify(
    shell::App& app, const std::filesystem::path& path);

inline constexpr std::string_view LOG_TARGET = "tarnwick_lib::storage::db_recovery";

}  // namespace tarnwick::storage::db_recovery
