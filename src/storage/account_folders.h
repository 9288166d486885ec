#pragma once

#include <filesystem>
#include <optional>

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

inline constexpr std::string_view LOG_TARGET = "tarnwick_lib::storage::account_folders";

}  // namespace tarnwick::storage::account_folders
