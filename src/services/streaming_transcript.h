#pragma once

#include <cstdint>
#include <expected>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "audio/recorder/recording_segment.h"
#include "storage/models.h"
#include "storage/settings_model.h"

namespace tarnwick::shell {
class App;
}

namespace tarnwick::services::streaming_transcript {

inline constexpr std::string_view LOG_TARGET = "tarnwick_lib::services::streaming_transcript";

// The one result of a session: the finished transcript, or the text that tells why there is none.
using StreamingResult = std::expected<storage::models::TranscriptRecord, std::string>;

// What the dictation decided about its session. `Finish`: the recording ended well and its
// transcript is awaited.
enum class StreamingTranscriptControl { StopAndSave, Cancel, Finish };

// The running transcription session of one dictation, held by the dictation session. Move-only.
// Dropping it without `stop_and_save` or `cancel` cancels the session, as `cancel` does.
class StreamingTranscriptHandle {
 public:
  // The session task's ends of the result and control channels; defined by the implementation.
  struct Channels;

  StreamingTranscriptHandle(std::string session_id, int64_t transcript_id,
                            storage::models::StoredAppSettings settings,
                            std::filesystem::path data_root, uint64_t history_set_asides,
                            std::unique_ptr<Channels> channels);
  StreamingTranscriptHandle(StreamingTranscriptHandle&&) noexcept;
  StreamingTranscriptHandle& operator=(StreamingTranscriptHandle&&) noexcept;
  ~StreamingTranscriptHandle();

  // The recording session's id: names its folder and goes with every upload as "sessionId".
  const std::string& session_id() const { return session_id_; }
  int64_t transcript_id() const { return transcript_id_; }
  // The settings and the account data root the session began with; its transcript is finished
  // under them.
  const storage::models::StoredAppSettings& settings() const { return settings_; }
  const std::filesystem::path& data_root() const { return data_root_; }
  // The history's set-aside count (Database::set_aside_count) before the transcript was made.
  uint64_t history_set_asides() const { return history_set_asides_; }

  // Tells the session that the recording ended well (`Finish`), then waits for its one result: the
  // transcript with every part transcribed, which a "cleaning" status leaves to the caller to
  // finish; nullopt when the session ended without sending one. Blocks: for runtime workers. Call
  // at most once, after the recorder has stopped.
  std::optional<StreamingResult> wait_result();

  // Ask the session to stop and save, or to cancel; return at once, never waiting for the session.
  void stop_and_save() &&;
  void cancel() &&;

 private:
  std::string session_id_;
  int64_t transcript_id_ = 0;
  storage::models::StoredAppSettings settings_;
  std::filesystem::path data_root_;
  uint64_t history_set_asides_ = 0;
  std::unique_ptr<Channels> channels_;
};

// Called once, on a runtime task, when the recording has been silent for ten minutes: the owner
// of the dictation stops and saves it, which reaches the session through its handle.
using SilenceLimitReached = std::function<void()>;

// Creates the history row of the dictation and starts its session task on the segments of
// `segments`. Gives the database's error text (and starts nothing) when the row cannot be made.
[[nodiscard]] std::expected<StreamingTranscriptHandle, std::string> start(
    shell::App& app, storage::models::StoredAppSettings settings, std::string session_id,
    audio::recorder::SegmentReceiver segments, SilenceLimitReached on_silence_limit);

// Whether the history was set aside as damaged since it had been set aside `set_asides_seen`
// times (Database::set_aside_count), and the dictation of `handle` went with it: the history in
// use holds no row of its recording session.
bool lost_with_set_aside_history(shell::App& app, const StreamingTranscriptHandle& handle,
                                 uint64_t set_asides_seen);

// Takes up a dictation whose history was set aside as damaged while it ran in the fresh history,
// from its recording, which the set-aside left in place: a new row under its session id, every
// segment file of its folder stored and transcribed, and the outcome decided, as a retry of the
// row would. The record is "cleaning" when its text awaits the dictation's final clean-up;
// "needs_attention" (audio that could not be transcribed now, named in its error) or
// "recording"/"transcribing" after a failed step are picked up by the next start. Sets
// `set_asides_seen` to the history's count before the row is made, so that a set-aside meanwhile
// shows. Call once the recorder has stopped, under the dictation's DictationScope. Blocks: for
// runtime workers.
[[nodiscard]] StreamingResult carry_into_fresh_history(shell::App& app,
                                                       const StreamingTranscriptHandle& handle,
                                                       uint64_t& set_asides_seen);

// Sends a queued hosted-session deletion and removes it from the queue; refused while another
// account than `owner_email` is signed in.
[[nodiscard]] std::expected<void, std::string> discard_queued_session(
    shell::App& app, const std::string& session_id, const std::optional<std::string>& owner_email);

// The e-mail of the saved session; none when there is no readable session with an e-mail.
std::optional<std::string> current_user_email(shell::App& app);

}  // namespace tarnwick::services::streaming_transcript
