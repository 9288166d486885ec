/*
 * Records each finished recording segment as a part of its session's transcript and starts that
 * part's upload. `enqueue_segment` hashes the file on the blocking pool and adds the part row with
 * that checksum. Segments judged silent are then marked skipped and their pair is cleaned up at
 * once. Any other segment goes to `spawn_part_upload`, whose task in the caller's PartTaskSet
 * waits for a permit from the session's shared limiter and keeps it while `process_segment` runs
 * every attempt.
 */
#include "services/streaming_transcript/segment_upload.h"

#include <utility>

#include "base/try.h"
#include "runtime/channel.h"
#include "services/streaming_transcript/history_access.h"
#include "shell/app.h"
#include "text/unicode.h"

namespace tarnwick::services::streaming_transcript {

namespace {

using audio::recorder::SpeechVerdict;
using HashResult = std::expected<std::string, std::string>;

// File reading stays off the runtime's workers.
HashResult hash_on_blocking_pool(shell::App& app, std::filesystem::path path) {
  // The one-shot channel carries the hash back from the blocking thread to this one.
  auto [sender, receiver] = runtime::OneShot<HashResult>::make();
  const bool spawned =
      app.runtime().spawn_blocking([path = std::move(path), sender = std::move(sender)]() mutable {
        sender.send(sha256_file(path));
      });
  if (!spawned) return std::unexpected(std::string("segment hashing refused: shutting down"));
  // Blocks this thread until the blocking task sends; an empty result means the sender went away
  // without sending.
  auto hashed = receiver.recv();
  if (!hashed) return std::unexpected(std::string("segment hashing ended without a result"));
  return std::move(*hashed);
}

}  // namespace

std::expected<void, std::string> enqueue_segment(
    shell::App& app, const std::shared_ptr<const UploadSession>& session,
    const audio::recorder::RecordingSegment& segment, const std::shared_ptr<UploadLimiter>& limiter,
    PartTaskSet& tasks) {
  auto db = TRY(history_db(app, session->data_root));
  // The checksum is taken before the row is added, so the row and the upload's part context carry
  // the same value.
  auto checksum = TRY(hash_on_blocking_pool(app, segment.path));
  TRY_VOID(as_text(db->add_transcript_part(
      session->transcript_id, segment.index, text::unicode::from_utf8_lossy(segment.path.native()),
      segment.duration_secs, checksum, audio::recorder::speech_verdict_word(segment.verdict))));
  broadcast_transcript_updated(app);

  // Only segments with a verdict other than Silence are uploaded.
  if (segment.verdict != SpeechVerdict::Silence) {
    spawn_part_upload(app, session, PartUpload{segment.index, segment.path, std::move(checksum)},
                      limiter, tasks);
    return {};
  }
  // A silent part is never sent: its row is marked skipped and its files are cleaned up right
  // away.
  TRY_VOID(as_text(db->skip_silent_transcript_part(session->transcript_id, segment.index)));
  TRY_VOID(cleanup_ready_pair(app, *session, segment.index));
  broadcast_transcript_updated(app);
  return {};
}

void spawn_part_upload(shell::App& app, std::shared_ptr<const UploadSession> session,
                       PartUpload part, std::shared_ptr<UploadLimiter> limiter,
                       PartTaskSet& tasks) {
  tasks.spawn(
      [&app, session = std::move(session), part = std::move(part),
       limiter = std::move(limiter)](std::stop_token stop) -> std::expected<void, std::string> {
        // Held through every attempt, every wait between attempts and the pair's clean-up.
        auto permit = limiter->acquire(stop);
        // A stop while waiting counts as success, so `wait_for_next_transcription` logs nothing
        // for it.
        if (!permit) return {};  // aborted while waiting in line
        // The same stop token reaches the attempt loop, so the owner can stop the uploads as well
        // as the wait.
        return process_segment(app, *session, part, stop);
      });
}

}  // namespace tarnwick::services::streaming_transcript
