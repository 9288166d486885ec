#pragma once

#include <cstdint>
#include <expected>
#include <optional>
#include <string>

namespace tarnwick::shell {
class App;
}

namespace tarnwick::storage::retention {

// Applies the history's age limit after a settings save: deletes the transcripts of the
// application state's history database older than `retention_days` (none or 0: no limit), with
// their recordings under the active data root. Gives the number deleted, or the database error's
// display text. Takes the database lock, so it waits for a running export.
std::expected<uint64_t, std::string> apply_transcript_retention(
    shell::App& app, std::optional<uint32_t> retention_days);

}  // namespace tarnwick::storage::retention
