#pragma once

#include <cstdint>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>

#include "storage/settings_model.h"

namespace tarnwick::dictation::review_payload {

inline constexpr std::string_view REVIEW_WINDOW = "review";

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

}  // namespace tarnwick::dictation::review_payload
