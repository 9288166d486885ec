#pragma once

#include <compare>
#include <cstdint>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

namespace tarnwick::storage::models {

// Which dictation a row is: its id in the history that holds it, and its recording session (none
// for a row made without one). Ids start again in a fresh history and in another account's, so
// only both together tell one dictation's row from another's.
struct TranscriptIdentity {
  int64_t id = 0;
  std::optional<std::string> session_id;

  auto operator<=>(const TranscriptIdentity&) const = default;
  bool operator==(const TranscriptIdentity&) const = default;
};

// A stored dictation as the rest of the program sees it. Written to JSON, never read from it.
struct TranscriptRecord {
  int64_t id = 0;
  std::string raw_text;
  std::string final_text;
  int64_t timestamp = 0;  // creation time, Unix seconds
  double duration_secs = 0;
  std::optional<std::string> language;
  int32_t word_count = 0;
  std::optional<std::string> audio_path;
  bool audio_saved = false;
  std::string status;  // a transcript status word such as "complete"
  std::optional<std::string> error;
  // The recording session the row was made for; none for a row made without one. With the id it
  // names the row to an action a page takes on it (TranscriptIdentity).
  std::optional<std::string> session_id;

  TranscriptIdentity identity() const { return {.id = id, .session_id = session_id}; }

  bool operator==(const TranscriptRecord&) const = default;
};

// The refusal of an action a page asked for on a row the history no longer holds (it went with a
// history set aside as damaged, or the account changed): whatever row has its id now is another
// dictation's, and is left alone.
inline constexpr const char* NOT_IN_HISTORY = "This transcript is no longer in the history";

// One page of a listing, with the number of all matching transcripts.
struct TranscriptPage {
  std::vector<TranscriptRecord> items;
  int64_t total = 0;

  bool operator==(const TranscriptPage&) const = default;
};

// All twelve keys in field order, camelCase, absent values as null.
nlohmann::ordered_json to_json(const TranscriptRecord& record);
// {"items": [...], "total": n}
nlohmann::ordered_json to_json(const TranscriptPage& page);

}  // namespace tarnwick::storage::models
