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
// error): tells the user at once that the history is in use and will be opened once it is free
// (a notice whose "Quit TarnWick" asks the app to quit, App::request_exit),
// then tries `open_and_notify` again in the background at the pace above until the history opens,
// fails in another way (damage is then handled as there) or MAX_WAIT has passed. `done` gets that
// outcome on a thread of the app's runtime; when the wait gave up, only once the user has answered
// a second notice saying so. The app shutting down ends the wait, between tries or during one, and
// `done` is then not called. Nothing is moved for a passing failure, however long it lasts.
void open_once_free(shell::App& app, const std::filesystem::path& path, const db::DbError& cause,
                    std::move_only_function<void(Opened)> done);

// For the history at `path` that an account change could not open because of `cause`, a passing
// failure: tells the user that the history is in use and will be opened once it is free (a notice
// with "OK" alone: the rest of the app goes on meanwhile), then tries `open_and_notify` again in
// the background at the pace above until the history opens, fails in another way, MAX_WAIT has
// passed or `wanted` says that the history is no longer wanted (another change came). `done` gets
// that outcome on a thread of the app's runtime, unless the wait was let go or the app shut down.
void open_for_account_once_free(shell::App& app, const std::filesystem::path& path,
                                const db::DbError& cause, std::function<bool()> wanted,
                                std::move_only_function<void(Opened)> done);

// The pace of work that meets its history in use while the app runs: each operation that found
// the history locked is tried again RETRY_DELAY after it failed (each try also waits up to
// db::TRY_BUSY_TIMEOUT on the file), at most MAX_TRIES times in a row, which spans about MAX_WAIT
// while the other program holds the history.
inline constexpr std::chrono::seconds RETRY_DELAY{1};
inline constexpr int MAX_TRIES = static_cast<int>(
    std::chrono::duration_cast<std::chrono::milliseconds>(MAX_WAIT) /
    (std::chrono::duration_cast<std::chrono::milliseconds>(RETRY_DELAY) + db::TRY_BUSY_TIMEOUT));

// What the user reads while work waits for the history (a dictation's phase message, say).
inline constexpr std::string_view IN_USE_WAITING =
    "Your transcript history is in use by another program or cannot be read right now, so "
    "TarnWick is waiting for it and will go on as soon as it is free.";

// From now on the operations of `database` that find the history in use by another program
// (DbError::is_in_use) wait for it, as start-up does, on the thread that runs them: `notice` is
// called once when an operation first finds it in use, so that the user learns why the work takes
// longer, and the operation is tried again at the pace above until it gets through. The main
// thread never waits (the app would stop answering): its operations neither wait on the file nor
// queue behind one that does, and fail at once with the in-use error, as do those under way when
// the app shuts down. `app` must outlive the handle.
void wait_while_in_use(shell::App& app, db::Database& database,
                       std::function<void()> notice = nullptr);

inline constexpr std::string_view LOG_TARGET = "tarnwick_lib::storage::db_wait";

}  // namespace tarnwick::storage::db_wait
