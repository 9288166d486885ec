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

// Registered with the app when the history was moved aside, at this start-up or an earlier one
// whose set-aside file is still kept: the database opened since knows nothing of the recordings
// the old one referenced.
struct QuarantinedHistory {
  std::filesystem::path kept_at;
};

// Opens the history database at `path` for start-up. An existing file found damaged
// (DbError::is_damage: malformed, cut short, not a database or not under its key) is moved aside
// as "<name>.db.unreadable-<local %Y%m%d-%H%M%S>" ("-1", "-2", ... when taken), a fresh database
// is started in its place and the user is told where the old file is, without waiting for them.
// A `QuarantinedHistory` is registered with `app` then, and at every later start-up while such a
// set-aside file is kept. Every other failure moves nothing and is given back: the keychain's,
// and a file that is in use elsewhere or out of reach now (DbError::is_passing), which
// `db_wait::open_once_free` waits for. The handle given keeps doing the same for the rest of the
// run: an operation that finds the file damaged ("database disk image is malformed", not a
// database) has it moved aside under the same naming, a fresh history started and the user told
// the same way (the operation itself still fails). Once per start-up, on any thread, before the
// handle is shared; the dialog facility must exist and `app` must outlive the handle.
[[nodiscard]] std::expected<std::shared_ptr<db::Database>, db::DbError> open_and_notify(
    shell::App& app, const std::filesystem::path& path);

// Re-points `database` at the history at `path` for an account switch (Database::reopen), under
// the rules of `open_and_notify`: a file found damaged when opened or upgraded is moved aside, a
// fresh history started in its place and the user told where the old file is. Any other failure
// (the keychain's, a file in use or out of reach) moves nothing and is given back, the handle
// staying where it was. Gives the error of the fresh history when even that cannot be opened.
[[nodiscard]] std::expected<void, db::DbError> reopen_and_notify(shell::App& app,
                                                                 db::Database& database,
                                                                 const std::filesystem::path& path);

inline constexpr std::string_view LOG_TARGET = "tarnwick_lib::storage::db_recovery";

}  // namespace tarnwick::storage::db_recovery
