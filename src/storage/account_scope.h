#pragma once

#include <filesystem>
#include <optional>
#include <string_view>

#include "storage/saved_session.h"

namespace tarnwick::storage::account_scope {

// The folder under the app's data folder that holds the real accounts' folders.
inline constexpr std::string_view ACCOUNTS_FOLDER = "accounts";

// The folder of a real account under `base`: accounts/<hex SHA-256 of the trimmed, lower-cased
// e-mail>. None for anonymous or development sessions, a blank access token or a blank e-mail.
std::optional<std::filesystem::path> real_account_subtree(
    const std::filesystem::path& base, const std::optional<saved_session::AuthTokens>& tokens);

}  // namespace tarnwick::storage::account_scope
