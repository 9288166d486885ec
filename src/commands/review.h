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
// The history no longer holds the reviewed dictation's row.
using storage::models::NOT_IN_HISTORY;
// The review was opened under an account that is no longer the active one.
inline constexpr const char* ANOTHER_ACCOUNT = "This transcript belongs to another account";

// These operations are thread-safe; the pending-review lock is held only to compare, copy or
// clear the record, never across the database, the clipboard or a paste.

// Succeeds when `id` is the transcript awaiting review, with the identity of its row (the id and
// its recording session); changes nothing.
[[nodiscard]] error::AppResult<storage::models::TranscriptIdentity> ensure_pending_review(
    tarnwick::dictation::AppState& state, int64_t id);

// The pending transcript's row as the history holds it now. Fails as ensure_pending_review does,
// and with NOT_IN_HISTORY when the history no longer holds that dictation's row.
[[nodiscard]] error::AppResult<storage::models::TranscriptRecord> pending_transcript(
    tarnwick::dictation::AppState& state, int64_t id);

// Stores `text` (as given, not trimmed) as the pending transcript's final text and broadcasts
// "transcript:updated". Refuses a text that is blank after trimming, and stores nothing when the
// history no longer holds the pending dictation's row (NOT_IN_HISTORY): another row with its id
// is never written.
[[nodiscard]] error::AppResult<storage::models::TranscriptRecord> save_review_text(
    shell::App& app, tarnwick::dictation::AppState& state, int64_t id, std::string_view text);

// Appends `term`, stripped of surrounding punctuation, to the account's vocabulary; false when
// the vocabulary has it already (compared ignoring ASCII case). Refused (ANOTHER_ACCOUNT) while a
// review opened under another account is pending: its words belong to that account.
[[nodiscard]] error::AppResult<bool> add_review_vocabulary(shell::App& app, std::string_view term);

// `get_pending_review`, `update_review_transcript`, `copy_review_transcript`,
// `paste_review_transcript`, `dismiss_review`, `add_review_vocabulary`.
void register_commands(bindings::CommandTable& table);

}  // namespace tarnwick::commands::review
