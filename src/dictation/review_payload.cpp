/*
 * Builds the review panel's JSON for a transcript and picks the language it shows. One template
 * fills the same six keys into either nlohmann JSON type, so the command's answer keeps insertion
 * order, the event form sorts its keys, and the two never drift apart.
 */
#include "dictation/review_payload.h"

namespace tarnwick::dictation::review_payload {

namespace {

template <typename Json>
Json payload_json(const ReviewPayload& payload) {
  return Json{
      {"id", payload.id},
      {"text", payload.text},
      {"wordCount", payload.word_count},
      {"durationSecs", payload.duration_secs},
      {"tone", storage::models::wire_name(payload.tone)},
      {"language", payload.language ? Json(*payload.language) : Json(nullptr)},
  };
}

}  // namespace

nlohmann::ordered_json to_json(const ReviewPayload& payload) {
  return payload_json<nlohmann::ordered_json>(payload);
}

nlohmann::json to_event_json(const ReviewPayload& payload) {
  return payload_json<nlohmann::json>(payload);
}

std::optional<std::string> effective_review_language(std::string_view output_language,
                                                     std::optional<std::string> detected_language) {
  if (output_language == "same") return detected_language;
  return std::string(output_language);
}

}  // namespace tarnwick::dictation::review_payload
