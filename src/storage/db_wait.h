#pragma once

#include <chrono>
#include <expected>
#include <filesystem>
#include <functional>
#include <memory>
#include <string_view>

#include "storage/db.h"

namespace tarnwick::shell {
class App;
}

namespace tarnwick::storage::db_wait {

// The pace of the wait for a history in use: the first try after FIRST_DELAY, each later one
// after twice the delay before it, at most MAX_DELAY; no try begins once MAX_WAIT has passed since
// the wait began. Each try may itself wait out the engine's busy timeout on a locked file.
inline constexpr std::chrono::seconds FIRST_DELAY{1};
inline constexpr std::chrono::seconds MAX_DELAY{30};
inline constexpr std::chrono::minutes MAX_WAIT{10};

using Opened = std::expected<std::shared_ptr<db::Database>, db::DbError>;

// For the history at `path` that `db_recovery::open_and_notify` could not open because of
// `cause`, a passing failure (DbError::is_passing: held by another program, busy, refused, an I/O
// error): tells the user at once that the history is in use and will be opened once it is free,
// then tries `open_and_notify` again in the background at the pace above until the history opens,
// fails in another way (damage is then handled as there) or MAX_WAIT has passed. `done` gets that
// outcome on a thread of the app's runtime. The app shutting down ends the wait between tries,
// and `done` is then not called. Nothing is moved for a passing failure, however long it lasts.
void open_once_free(shell::App& app, const std::filesystem::path& path, const db::DbError& cause,
                    std::move_only_function<void(Opened)> done);

inline constexpr std::string_view LOG_TARGET = "tarnwick_lib::storage::db_wait";

}  // namespace tarnwick::storage::db_wait
