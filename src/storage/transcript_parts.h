#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace tarnwick::storage::models {

// One stored segment of a streaming transcript, as listed for resume and retry. Owns its texts.
struct TranscriptPart {
  int32_t sequence = 0;
  std::string audio_path;
  double duration_secs = 0;
  std::string status;  // a part status word such as "complete"
  std::string checksum;
  // Why its last upload failed; none once it was transcribed.
  std::optional<std::string> error;

  bool operator==(const TranscriptPart&) const = default;
};

// One piece of a streaming transcript that is cleaned up as a whole: a pair of neighbouring done
// parts, or a last part without a partner. Owns its texts.
struct TranscriptCleanupSection {
  std::string raw_text;  // the parts' raw texts joined
  // Present once the section's clean-up completed (then trimmed, possibly empty).
  std::optional<std::string> cleaned_text;
  std::optional<std::string> language;  // the first part language of the section
  double duration_secs = 0;
  // The section's last part, whose row holds the section's clean-up state.
  int32_t sequence = 0;

  bool operator==(const TranscriptCleanupSection&) const = default;
};

// A recording session that a row of the history names.
struct NamedRecordingSession {
  std::string session_id;
  int64_t transcript_id = 0;
  // The row is "complete": its final text is stored.
  bool text_stored = false;

  bool operator==(const NamedRecordingSession&) const = default;
};

}  // namespace tarnwick::storage::models
