#pragma once

#include <filesystem>
#include <optional>
#include <string_view>

namespace tarnwick::shell {
class App;
}

namespace tarnwick::storage::account_folders {

// The local data folder of a deleted account goes only once nothing has it open: its history
// database stays open there until the account scope moves (at once, or when the last
// DictationScope ends), so removal waits for that move. Thread-safe.

// Marks `folder` for removal at the next move of the history database. Call after the session was
// cleared and before the account scope is moved.
void remove_once_released(shell::App& app, std::filesystem::path folder);

// Called whenever the history database was re-pointed; `database_folder` is the folder it now
// lives in (none when the app holds no database). Removes every marked folder with everything in
// it, except one that holds the database again, which is kept and no longer marked. A folder that
// is already gone is fine; any other failure is logged as a warning.
void remove_released(shell::App& app, const std::optional<std::filesystem::path>& database_folder);

// Removes the folders of deleted accounts that an earlier run moved aside for removal but could
// not remove (a failure, or a quit half-way), with everything in them: at start-up nothing has
// them open. Only those under `app_data_dir`'s accounts folder named as the removal names them;
// a failure is logged as a warning and left to the next start.
void remove_left_behind(const std::filesystem::path& app_data_dir);

inline constexpr std::string_view LOG_TARGET = "tarnwick_lib::storage::account_folders";

}  // namespace tarnwick::storage::account_folders
