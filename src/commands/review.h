#pragma once

#include <cstdint>
#include <expected>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>

#include "base/error.h"
#include "dictation/review_payload.h"
#include "storage/models.h"
#include "storage/settings_model.h"

namespace tarnwick::bindings {
class CommandTable;
}
namespace tarnwick::shell {
class App;
}
namespace tarnwick::dictation {
struct AppState;
}

namespace tarnwick::commands::review {

using dictation::review_payload::effective_review_language;
using dictation::review_payload::REVIEW_WINDOW;
using dictation::review_payload::ReviewPayload;
using dictation::review_payload::to_event_json;
using dictation::review_payload::to_json;

inline constexpr const char* NO_LONGER_AWAITING = "This transcript is no longer awaiting review";
inline constexpr const char* EMPTY_TEXT = "Transcript text cannot be empty";

// These operations are thread-safe; the pending-review lock is held only to compare, copy or
// clear the record, never across the database, the clipboard or a paste.

// Succeeds when `id` is the transcript awaiting review; changes nothing.
[[nodiscard]] error::AppResult<void> ensure_pending_review(tarnwick::dictation::AppState& state,
                                                           int64_t id);

// Stores `text` (as given, not trimmed) as the pending transcript's final text and broadcasts
// "transcript:updated". Refuses a text that is blank after trimming.
[[nodiscard]] error::AppResult<storage::models::TranscriptRecord> save_review_text(
    shell::App& app, tarnwick::dictation::AppState& state, int64_t id, std::string_view text);

// Appends `term`, stripped of surrounding punctuation, to the account's vocabulary; false when
// the vocabulary has it already (compared ignoring ASCII case).
[[nodiscard]] error::AppResult<bool> add_review_vocabulary(shell::App& app, std::string_view term);

// `get_pending_review`, `update_review_transcript`, `copy_review_transcript`,
// `paste_review_transcript`, `dismiss_review`, `add_review_vocabulary`.
void register_commands(bindings::CommandTable& table);

}  // namespace tarnwick::commands::review
