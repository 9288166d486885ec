/*
 * Serialises transcript records and pages to insertion-ordered JSON, so keys come out in the order
 * they are assigned here. Empty optionals become null instead of being left out, so every record
 * always has the same keys.
 */
#include "storage/models.h"

namespace tarnwick::storage::models {

namespace {

// An empty optional becomes JSON null, so the key is still written.
nlohmann::ordered_json nullable(const std::optional<std::string>& text) {
  return text ? nlohmann::ordered_json(*text) : nlohmann::ordered_json(nullptr);
}

}  // namespace

nlohmann::ordered_json to_json(const TranscriptRecord& record) {
  nlohmann::ordered_json out;
  out["id"] = record.id;
  out["rawText"] = record.raw_text;
  out["finalText"] = record.final_text;
  out["timestamp"] = record.timestamp;
  out["durationSecs"] = record.duration_secs;
  out["language"] = nullable(record.language);
  out["wordCount"] = record.word_count;
  out["audioPath"] = nullable(record.audio_path);
  out["audioSaved"] = record.audio_saved;
  out["status"] = record.status;
  out["error"] = nullable(record.error);
  out["sessionId"] = nullable(record.session_id);
  return out;
}

nlohmann::ordered_json to_json(const TranscriptPage& page) {
  auto items = nlohmann::ordered_json::array();
  // Each record goes through the record overload. An empty page yields "items": [] rather than
  // null.
  for (const auto& record : page.items) items.push_back(to_json(record));
  nlohmann::ordered_json out;
  out["items"] = std::move(items);
  out["total"] = page.total;
  return out;
}

}  // namespace tarnwick::storage::models
