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

}  // namespace tarnwick::storage::data_root
