#pragma once

#include <cstdint>
#include <expected>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "storage/models.h"
#include "storage/settings_model.h"
#include "storage/transcript_parts.h"

namespace tarnwick::shell {
class App;
}
namespace tarnwick::auth {
struct AccountState;
}

namespace tarnwick::services::streaming_transcript {

// The parts a retry uploads again: every part that is not "complete" (failed, unfinished and
// silent ones alike), in the given order.
std::vector<storage::models::TranscriptPart> unfinished_parts(
    std::span<const storage::models::TranscriptPart> parts);

// The start of the message a transcript shows when some of its audio could not be recovered;
// the files and reasons follow.
inline constexpr std::string_view UNRECOVERED_AUDIO_MESSAGE =
    "Some audio of this recording could not be recovered and was kept in its folder:";
// The retry's answer for a dictation that ended before any audio was written: its row is
// removed.
inline constexpr std::string_view NOTHING_RECORDED = "Nothing was recorded.";

// Repairs the session's segment files and stores each one found as the transcript's part of its
// sequence (an existing part keeps its status and text and takes the file's path, duration,
// checksum and the verdict "uncertain"). The folder scan, the repair and the hashing run on the
// blocking pool. Parts stored before a failure stay. Gives the files that may hold audio yet
// could not be recovered ("<file name>: <reason>").
[[nodiscard]] std::expected<std::vector<std::string>, std::string> recover_session_files(
    shell::App& app, auth::AccountState& state, int64_t transcript_id,
    const std::string& session_id);

// Takes up a stored recording session again: its files are recovered, every part that is not
// complete is uploaded again (two at a time), and the transcript is finished and, when it has a
// text, cleaned up and finalised as at the end of a live dictation. When a file could not be
// recovered the transcript is not finished: it stays "needs_attention" with a message naming
// the file (UNRECOVERED_AUDIO_MESSAGE). A transcript without any part or audio file (the
// dictation ended before anything was written) is removed with its empty folder, and the answer
// is NOTHING_RECORDED. Holds a DictationScope throughout. Gives the final row (also "no_speech"
// or "needs_attention"), or the text of the step that failed. Blocks: for runtime workers.
[[nodiscard]] std::expected<storage::models::TranscriptRecord, std::string> retry_failed_parts(
    shell::App& app, auth::AccountState& state, storage::models::StoredAppSettings settings,
    int64_t transcript_id);

}  // namespace tarnwick::services::streaming_transcript
