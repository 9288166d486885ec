#pragma once

#include <chrono>
#include <expected>
#include <filesystem>
#include <string>
#include <string_view>

namespace tarnwick::storage::db_quarantine {

// The extension that replaces "db" in the name of a history set aside; the local time follows.
inline constexpr std::string_view EXTENSION = "db.unreadable-";

// The first free name among <stem>.db.unreadable-<local %Y%m%d-%H%M%S of `now`>, then "-1",
// "-2", ... after the stamp.
std::filesystem::path free_name(const std::filesystem::path& path,
                                std::chrono::system_clock::time_point now);

// Moves the history file at `path` aside under `free_name`, with nothing deleted: a rollback
// journal left beside it goes along (as "<new name>-journal"), so that it can never be applied
// to the fresh file started at `path`. Gives the new name, or the rename's error text (the file
// then stays where it is).
std::expected<std::filesystem::path, std::string> set_aside(
    const std::filesystem::path& path, std::chrono::system_clock::time_point now);

// Undoes `set_aside` when no fresh history could be started in its place: what was created at
// `path` since (a fresh file of no content) is removed and the set-aside file takes its name
// again. Failures are ignored: the file then keeps its set-aside name.
void put_back(const std::filesystem::path& path, const std::filesystem::path& kept_at);

}  // namespace tarnwick::storage::db_quarantine
