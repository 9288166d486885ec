#pragma once

#include <cstdint>
#include <expected>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>

#include "storage/models.h"
#include "storage/settings_model.h"

namespace tarnwick::bindings {
class CommandTable;
}
namespace tarnwick::shell {
class App;
}
namespace tarnwick::state {
struct AppState;
}

namespace tarnwick::commands::review {

inline constexpr std::string_view REVIEW_WINDOW = "review";
inline constexpr const char* NO_LONGER_AWAITING = "This transcript is no longer awaiting review";
inline constexpr const char* EMPTY_TEXT = "Transcript text cannot be empty";

// The transcript as the review panel shows it.
struct ReviewPayload {
  int64_t id = 0;
  std::string text;
  int32_t word_count = 0;
  double duration_secs = 0;
  // The tone setting now, not a property of the transcript.
  storage::models::Tone tone = storage::models::Tone::Natural;
  std::optional<std::string> language;

  bool operator==(const ReviewPayload&) const = default;
};

// The command's answer: "id", "text", "wordCount", "durationSecs", "tone", "language" in this
// order.
nlohmann::ordered_json to_json(const ReviewPayload& payload);
// The same keys for "transcript:review", in alphabetical order.
nlohmann::json to_event_json(const ReviewPayload& payload);

// The language the review panel shows: the detected one when the output language is "same",
// otherwise the output language itself.
std::optional<std::string> effective_review_language(std::string_view output_language,
                                                     std::optional<std::string> detected_language);

// These operations are thread-safe; the pending-review lock is held only to compare, copy or
// clear the record, never across the database, the clipboard or a paste.

// Succeeds when `id` is the transcript awaiting review; changes nothing.
[[nodiscard]] std::expected<void, std::string> ensure_pending_review(
    tarnwick::state::AppState& state, int64_t id);

// Stores `text` (as given, not trimmed) as the pending transcript's final text and broadcasts
// "transcript:updated". Refuses a text that is blank after trimming.
[[nodiscard]] std::expected<storage::models::TranscriptRecord, std::string> save_review_text(
    shell::App& app, tarnwick::state::AppState& state, int64_t id, std::string_view text);

// Appends `term`, stripped of surrounding punctuation, to the account's vocabulary; false when
// the vocabulary has it already (compared ignoring ASCII case).
[[nodiscard]] std::expected<bool, std::string> add_review_vocabulary(shell::App& app,
                                                                     std::string_view term);

// `get_pending_review`, `update_review_transcript`, `copy_review_transcript`,
// `paste_review_transcript`, `dismiss_review`, `add_review_vocabulary`.
void register_commands(bindings::CommandTable& table);

}  // namespace tarnwick::commands::review
