#pragma once

#include <expected>
#include <filesystem>
#include <memory>
#include <string>
#include <type_traits>
#include <utility>

#include "storage/db.h"

namespace tarnwick::shell {
class App;
}
namespace tarnwick::auth {
struct AccountState;
}

namespace tarnwick::services::streaming_transcript {

// The signed-in account's history database; "history database is not open" when none is open for
// it (before setup opened it, or while an account change waits for it).
[[nodiscard]] std::expected<std::shared_ptr<storage::db::Database>, std::string> history_db(
    shell::App& app);
[[nodiscard]] std::expected<std::shared_ptr<storage::db::Database>, std::string> history_db(
    const auth::AccountState& state);
// The history open under `data_root`, for work that began there: it stays the same however the
// account changes while the work holds its DictationScope.
[[nodiscard]] std::expected<std::shared_ptr<storage::db::Database>, std::string> history_db(
    shell::App& app, const std::filesystem::path& data_root);

// A database result with the error as its display text, as the session and its parts report it.
template <typename T>
std::expected<T, std::string> as_text(storage::db::DbResult<T> result) {
  if (!result) return std::unexpected(result.error().display());
  if constexpr (std::is_void_v<T>) {
    return {};
  } else {
    return std::move(*result);
  }
}

// Tells the pages that a transcript or its parts changed.
void broadcast_transcript_updated(shell::App& app);

}  // namespace tarnwick::services::streaming_transcript
