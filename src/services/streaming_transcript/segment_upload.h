#pragma once

#include <array>
#include <chrono>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <memory>
#include <stop_token>
#include <string>

#include "audio/recorder/recording_segment.h"
#include "services/streaming_transcript/part_tasks.h"
#include "storage/settings_model.h"

namespace tarnwick::shell {
class App;
}

namespace tarnwick::services::streaming_transcript {

// An upload is tried this many times; after each failed attempt but the last it waits the
// matching entry of UPLOAD_RETRY_WAITS on the app's clock.
inline constexpr int UPLOAD_ATTEMPTS = 4;
inline constexpr std::array<std::chrono::seconds, UPLOAD_ATTEMPTS - 1> UPLOAD_RETRY_WAITS{
    std::chrono::seconds(1), std::chrono::seconds(3), std::chrono::seconds(10)};

// What every part of one recording session shares. Immutable once made.
struct UploadSession {
  // The settings the dictation started with (vocabulary and spoken language of the uploads).
  storage::models::StoredAppSettings settings;
  // The account data root when the session began; the uploads are refused once it changed.
  std::filesystem::path data_root;
  // Sent with every upload as "sessionId".
  std::string session_id;
  int64_t transcript_id = 0;
};

// One stored part to transcribe.
struct PartUpload {
  int32_t sequence = 0;  // also the upload's "partIndex"
  std::filesystem::path audio_path;
  std::string checksum;  // sha256_file of the audio
};

// Lower-case hexadecimal SHA-256 of the file's bytes, read in 64 KiB chunks; the system's error
// text when the file cannot be opened or read. Blocks on the disk.
[[nodiscard]] std::expected<std::string, std::string> sha256_file(
    const std::filesystem::path& path);

// Stores a finished segment as a part of the session's transcript (hashing it on the blocking
// pool). A silent segment is marked skipped and its pair cleaned up here; any other starts a part
// task in `tasks` that waits for a permit of `limiter` and uploads it. Gives the error text of the
// hash or of a database step; blocks for them, never for the upload.
[[nodiscard]] std::expected<void, std::string> enqueue_segment(
    shell::App& app, const std::shared_ptr<const UploadSession>& session,
    const audio::recorder::RecordingSegment& segment, const std::shared_ptr<UploadLimiter>& limiter,
    PartTaskSet& tasks);

// Starts the part task of one stored part: one permit of `limiter`, held through
// `process_segment`, then given back.
void spawn_part_upload(shell::App& app, std::shared_ptr<const UploadSession> session,
                       PartUpload part, std::shared_ptr<UploadLimiter> limiter, PartTaskSet& tasks);

// Transcribes one part: up to UPLOAD_ATTEMPTS attempts, a 401 answered by one forced token
// renewal and one resend within the attempt; the part ends "complete" (and its pair is cleaned up)
// or "failed" with the last error. Fails only when a database step or the pair's clean-up fails.
// Once `stop` is requested, or the app shuts down, it ends where it stands and marks nothing more.
// Blocks; runs on a runtime worker.
[[nodiscard]] std::expected<void, std::string> process_segment(shell::App& app,
                                                               const UploadSession& session,
                                                               const PartUpload& part,
                                                               std::stop_token stop = {});

// Cleans up the pair that part `sequence` completes (parts 2k and 2k+1), when both are done and
// nobody has claimed it; nothing for a stopped transcript. A failed clean-up request is logged and
// recorded on the pair, not returned; a database failure is. Blocks; runs on a runtime worker.
[[nodiscard]] std::expected<void, std::string> cleanup_ready_pair(shell::App& app,
                                                                  const UploadSession& session,
                                                                  int32_t sequence);

}  // namespace tarnwick::services::streaming_transcript
