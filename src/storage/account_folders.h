#pragma once

#include <filesystem>
#include <memory>
#include <optional>
#include <string_view>

namespace tarnwick::storage::db {
class Database;
}
namespace tarnwick::shell {
class App;
}

namespace tarnwick::storage::account_folders {

// The local data folder of a deleted account goes only once nothing has it open: its history
// stays open there for as long as work begun under the account holds it, so removal waits until
// that history has closed. Thread-safe.

// Marks `folder` for removal at the next move of the history database. Call after the session was
// cleared and before the account scope is moved.
void remove_once_released(shell::App& app, std::filesystem::path folder);

// Called whenever the signed-in account's history was put in place; `database_folder` is the
// folder it lives in (none when no history is open for it) and `replaced` the history it replaced
// (null for none). Removes every marked folder with everything in it, except one that holds the
// history again, which is kept and no longer marked: at once, or once `replaced` has closed when it
// is given. A folder that is already gone is fine; any other failure is logged as a warning.
void remove_released(shell::App& app, const std::optional<std::filesystem::path>& database_folder,
                     std::shared_ptr<db::Database> replaced);

// Removes the folders of deleted accounts that an earlier run moved aside for removal but could
// not remove (a failure, or a quit half-way), with everything in them: at start-up nothing has
// them open. Only those under `app_data_dir`'s accounts folder named as the removal names them;
// a failure is logged as a warning and left to the next start.
void remove_left_behind(const std::filesystem::path& app_data_dir);

inline constexpr std::string_view LOG_TARGET = "tarnwick_lib::storage::account_folders";

}  // namespace tarnwick::storage::account_folders
