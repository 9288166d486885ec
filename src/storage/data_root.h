#pragma once

#include <expected>
#include <filesystem>
#include <string>
#include <string_view>

namespace tarnwick::storage::data_root {

inline constexpr std::string_view UNAVAILABLE = "app data dir unavailable";

// Whether `data_root` names a folder of its own: an empty path (the data folder could not be
// resolved) or a relative one would put an account's files in the working directory. Fails with
// UNAVAILABLE.
std::expected<void, std::string> require_usable(const std::filesystem::path& data_root);

// Readies the app's folders at start-up, before anything writes to them: the app's own data
// folder `app_data_dir` is made readable by the user only (0700) when it is the user's own plain
// folder with looser modes (its parents and what it holds are left as they are), the
// temporary files of saves cut off by a crash are removed from it and from the account's data
// root `data_root`. What is done is logged; nothing here fails the start.
void tidy_at_start(const std::filesystem::path& app_data_dir,
                   const std::filesystem::path& data_root);

inline constexpr std::string_view LOG_TARGET = "tarnwick_lib::storage::data_root";

}  // namespace tarnwick::storage::data_root
