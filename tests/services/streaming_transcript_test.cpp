// The streaming transcription session against the account service's loopback stand-in: real WAV
// segment files, a real SQLCipher history and the app's manual clock.

#include "services/streaming_transcript.h"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "auth/session.h"
#include "crypto/digest.h"
#include "runtime/channel.h"
#include "services/streaming_transcript/part_retry.h"
#include "services/streaming_transcript/session_task.h"
#include "storage/db.h"
#include "support/account_test_bed.h"
#include "support/temp_dir.h"
#include "support/wav_files.h"
#include "text_steps/text_steps.h"

namespace tarnwick::services::streaming_transcript {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using audio::recorder::RecordingSegment;
using audio::recorder::SpeechVerdict;
using testing::Reply;

constexpr const char* SESSION = "5d0c6a1e-session";
constexpr const char* POST = "POST";
constexpr const char* TRANSCRIBE = "/v1/transcribe";

class StreamingSessionTest : public ::testing::Test {
 protected:
  StreamingSessionTest() {
    bed_.sign_in("ann@example.com");
    root_ = auth::session::active_data_root(app());
    folder_ = root_ / "History" / "RecordingSessions" / SESSION;
    history_ =
        storage::db::Database::open(root_ / "tarnwick.db", app().platform().keychain).value();
    bed_.test.use_history(history_);
    fs::create_directories(folder_);
  }

  shell::App& app() { return bed_.app(); }
  // Ann's history, where her sessions write whoever is signed in by the time they end.
  storage::db::Database& db() { return *history_; }
  testing::AccountServiceStub& stub() { return bed_.stub; }

  // Starts a session whose segments the test sends.
  StreamingTranscriptHandle start_session() {
    auto channel = audio::recorder::make_segment_channel();
    sender_.emplace(std::move(channel.sender));
    auto handle = start(app(), settings_, SESSION, std::move(channel.receiver), nullptr);
    EXPECT_TRUE(handle) << handle.error();
    return std::move(*handle);
  }

  // A real segment file (distinct bytes per index) and its description.
  RecordingSegment segment(int32_t index, SpeechVerdict verdict, double seconds = 120.0) {
    const auto path = folder_ / fmt::format("segment-{:06}.wav", index);
    const std::vector<int16_t> samples(1600, static_cast<int16_t>(100 * (index + 1)));
    testing::write_pcm16_wav(path, samples, 1, 16000);
    return {path, seconds, index, verdict};
  }
  void send(const RecordingSegment& segment) { ASSERT_TRUE(sender_->send(segment)); }
  // The session's result finished as the dictation finishes it after its stop.
  std::optional<StreamingResult> finished(const StreamingTranscriptHandle& handle,
                                          std::optional<StreamingResult> result) {
    if (!result || !*result) return result;
    const text_steps::TextSteps steps(app(), bed_.test.state().db(), handle.settings(),
                                      handle.data_root());
    auto finalized = steps.finalize_streaming_transcript(std::move(**result));
    if (!finalized) return StreamingResult(std::unexpected(finalized.error().display()));
    return StreamingResult(std::move(*finalized));
  }
  void end_recording() { sender_.reset(); }

  std::vector<storage::models::TranscriptPart> parts(int64_t id) {
    return db().list_transcript_parts(id).value();
  }
  std::string part_status(int64_t id, int32_t sequence) {
    for (const auto& part : parts(id)) {
      if (part.sequence == sequence) return part.status;
    }
    return "<none>";
  }

  testing::AccountTestBed bed_;
  fs::path root_;
  fs::path folder_;
  std::shared_ptr<storage::db::Database> history_;
  storage::models::StoredAppSettings settings_;
  std::optional<audio::recorder::SegmentSender> sender_;
};

TEST_F(StreamingSessionTest, UploadsSpeechTwoAtATimeAndCleansTheFirstPairWhileRecording) {
  stub().hold(POST, TRANSCRIBE);
  auto handle = start_session();
  std::map<std::string, std::string> checksums;  // partIndex -> SHA-256 of the file
  for (int32_t index : {0, 1, 2}) {
    const auto stored = segment(index, SpeechVerdict::Detected);
    checksums[std::to_string(index)] = crypto::sha256_hex(testing::read_file(stored.path));
    send(stored);
  }
  // The row's creation and the three stored parts each broadcast once.
  ASSERT_TRUE(bed_.test.pages().wait_for("transcript:updated", 4));
  ASSERT_TRUE(stub().wait_for_requests(POST, TRANSCRIBE, 2));
  // The third part waits for a permit: it has not begun an attempt.
  int waiting = 0;
  for (int32_t index : {0, 1, 2})
    waiting += part_status(handle.transcript_id(), index) == "recorded";
  EXPECT_EQ(waiting, 1);
  EXPECT_EQ(stub().requests(POST, TRANSCRIBE).size(), 2u);

  stub().release(POST, TRANSCRIBE);
  ASSERT_TRUE(stub().wait_for_requests(POST, TRANSCRIBE, 3));
  // Parts 0 and 1 are cleaned up in the background while the recording still runs.
  ASSERT_TRUE(stub().wait_for_requests(POST, "/v1/cleanup", 1));
  end_recording();

  auto result = handle.wait_result();
  ASSERT_TRUE(result && *result) << (result ? result->error() : "no result");
  // Every part is transcribed; the final text is left to the one who stopped the recording.
  EXPECT_EQ((*result)->status, "cleaning");
  result = finished(handle, std::move(result));
  ASSERT_TRUE(result && *result) << (result ? result->error() : "no result");
  EXPECT_EQ((*result)->status, "complete");
  EXPECT_EQ((*result)->final_text, "hello world hello world hello world");
  EXPECT_EQ(stub().peak_concurrency(POST, TRANSCRIBE), 2u);
  std::map<std::string, std::string> sent;
  for (const auto& request : stub().requests(POST, TRANSCRIBE)) {
    EXPECT_EQ(request.part("sessionId")->content, SESSION);
    sent[request.part("partIndex")->content] = request.part("audioChecksum")->content;
  }
  EXPECT_EQ(sent, checksums);
  // The first pair was not cleaned again; the last part alone was cleaned at the end.
  EXPECT_EQ(stub().requests(POST, "/v1/cleanup").size(), 2u);
}

TEST_F(StreamingSessionTest, AServiceThatAlwaysFailsGetsFourAttemptsSpacedOneThreeAndTenSeconds) {
  for (int i = 0; i < 4; ++i)
    stub().script(POST, TRANSCRIBE, Reply::json(500, {{"error", "down"}}));
  auto handle = start_session();
  send(segment(0, SpeechVerdict::Uncertain));
  end_recording();

  std::size_t sent = 1;
  for (const auto wait : {1s, 3s, 10s}) {
    ASSERT_TRUE(stub().wait_for_requests(POST, TRANSCRIBE, sent));
    bed_.clock->wait_for_sleepers(1);
    bed_.clock->advance(wait - 1ms);
    EXPECT_EQ(stub().requests(POST, TRANSCRIBE).size(), sent);
    bed_.clock->advance(1ms);
    ++sent;
  }
  const auto result = handle.wait_result();
  ASSERT_TRUE(result && *result);
  EXPECT_EQ((*result)->status, "needs_attention");
  EXPECT_EQ(part_status(handle.transcript_id(), 0), "failed");
  EXPECT_EQ(stub().requests(POST, TRANSCRIBE).size(), 4u);
}

// An upload that failed every attempt leaves a row that says which audio is missing and keeps
// it; the retry of the row sends it again and only then is the transcript complete.
TEST_F(StreamingSessionTest, ASegmentWhoseUploadFailsForGoodLeavesTheRowIncompleteUntilARetry) {
  for (int i = 0; i < 4; ++i)
    stub().script(POST, TRANSCRIBE, Reply::json(500, {{"error", "down"}}));
  auto handle = start_session();
  const int64_t id = handle.transcript_id();
  send(segment(0, SpeechVerdict::Detected));
  end_recording();
  for (std::size_t sent = 1; sent < 4; ++sent) {
    ASSERT_TRUE(stub().wait_for_requests(POST, TRANSCRIBE, sent));
    bed_.clock->wait_for_sleepers(1);
    bed_.clock->advance(10s);
  }

  const auto result = handle.wait_result();

  ASSERT_TRUE(result && *result);
  EXPECT_EQ((*result)->status, "needs_attention");
  const auto held = db().get_transcript(id).value().value();
  EXPECT_EQ(held.status, "needs_attention");
  ASSERT_TRUE(held.error);
  EXPECT_TRUE(
      held.error->starts_with(std::string(UNTRANSCRIBED_AUDIO_MESSAGE) + " segment-000000.wav: "))
      << *held.error;
  EXPECT_EQ(held.audio_path, std::string("History/RecordingSessions/") + SESSION);
  EXPECT_TRUE(held.audio_saved);
  EXPECT_TRUE(fs::exists(folder_ / "segment-000000.wav"));

  const auto retried = retry_failed_parts(app(), bed_.test.state(), settings_, held.identity());

  ASSERT_TRUE(retried) << retried.error();
  EXPECT_EQ(retried->status, "complete");
  EXPECT_EQ(retried->final_text, "hello world");
  EXPECT_EQ(retried->error, std::nullopt);
  EXPECT_EQ(stub().requests(POST, TRANSCRIBE).size(), 5u);
}

// A segment the recorder could not finish reaches the session only through its folder: kept as
// ".wav.failed" under its own index, with the next segment after it. It belongs in the text in
// its place, or, when it cannot be read, the row waits for the user.
TEST_F(StreamingSessionTest, ASegmentTheRecorderSetAsideIsTranscribedInItsPlace) {
  auto handle = start_session();
  const int64_t id = handle.transcript_id();
  // As the writer leaves it: both header sizes still 0.
  auto kept = testing::read_file(segment(0, SpeechVerdict::Detected).path);
  fs::remove(folder_ / "segment-000000.wav");
  kept.replace(4, 4, std::string(4, '\0'));
  kept.replace(40, 4, std::string(4, '\0'));
  std::ofstream(folder_ / "segment-000000.wav.failed", std::ios::binary) << kept;
  send(segment(1, SpeechVerdict::Detected));
  end_recording();

  const auto result = handle.wait_result();

  ASSERT_TRUE(result && *result) << (result ? result->error() : "no result");
  EXPECT_EQ((*result)->status, "cleaning");
  EXPECT_EQ((*result)->raw_text, "hello world hello world");
  EXPECT_EQ(part_status(id, 0), "complete");
  EXPECT_EQ(part_status(id, 1), "complete");
  EXPECT_TRUE(fs::exists(folder_ / "segment-000000.wav"));
  std::set<std::string> indexes;
  for (const auto& request : stub().requests(POST, TRANSCRIBE)) {
    indexes.insert(request.part("partIndex")->content);
  }
  EXPECT_EQ(indexes, (std::set<std::string>{"0", "1"}));
}

// No recovery will ever read it: holding the row for it would hold it for good.
TEST_F(StreamingSessionTest, ASetAsideSegmentThatCannotBeReadIsKeptAndNamedOnTheCompleteRow) {
  settings_.keep_audio_recordings = false;
  auto handle = start_session();
  const int64_t id = handle.transcript_id();
  send(segment(0, SpeechVerdict::Detected));
  std::ofstream(folder_ / "segment-000001.wav.failed", std::ios::binary) << std::string(3000, 'x');
  end_recording();

  const auto result = handle.wait_result();

  ASSERT_TRUE(result && *result) << (result ? result->error() : "no result");
  EXPECT_EQ((*result)->status, "cleaning");
  const auto final_step = finished(handle, result);
  ASSERT_TRUE(final_step && *final_step) << (final_step ? final_step->error() : "no result");
  const auto record = db().get_transcript(id).value().value();
  EXPECT_EQ(record.status, "complete");
  EXPECT_EQ(record.final_text, "hello world");
  EXPECT_EQ(record.error, std::string(UNRECOVERED_AUDIO_MESSAGE) +
                              " segment-000001.wav.failed: Partial recording has an invalid "
                              "WAV header");
  EXPECT_EQ((*final_step)->error, record.error);
  // Kept with its recording, whatever the setting for recordings says.
  EXPECT_TRUE(fs::exists(folder_ / "segment-000001.wav.failed"));
  EXPECT_EQ(record.audio_path, std::string("History/RecordingSessions/") + SESSION);
  EXPECT_EQ(stub().requests(POST, TRANSCRIBE).size(), 1u);
}

// The segments after one no recovery takes are in the dictation's text as well, in their order:
// the file leaves a gap, named on the row, not an end.
TEST_F(StreamingSessionTest, AMiddleSegmentNoRecoveryTakesLeavesAGapInTheFinalTextNotAnEnd) {
  stub().answer_with(POST, TRANSCRIBE, [](const testing::RecordedRequest& request) {
    return Reply::json(
        200, {{"text", "part " + request.part("partIndex")->content}, {"language", "en"}});
  });
  auto handle = start_session();
  const int64_t id = handle.transcript_id();
  send(segment(0, SpeechVerdict::Detected));
  // The recorder set segment 1 aside; what is under its name now is no segment.
  const auto elsewhere = root_ / "elsewhere.wav";
  testing::write_pcm16_wav(elsewhere, std::vector<int16_t>(1600, 300), 1, 16000);
  fs::create_symlink(elsewhere, folder_ / "segment-000001.wav.failed");
  send(segment(2, SpeechVerdict::Detected));
  send(segment(3, SpeechVerdict::Detected));
  end_recording();

  const auto result = finished(handle, handle.wait_result());

  ASSERT_TRUE(result && *result) << (result ? result->error() : "no result");
  const auto record = db().get_transcript(id).value().value();
  EXPECT_EQ(record.status, "complete");
  EXPECT_EQ(record.final_text, "part 0 part 2 part 3");
  EXPECT_EQ(record.error, std::string(UNRECOVERED_AUDIO_MESSAGE) +
                              " segment-000001.wav.failed: A link to another file");
  EXPECT_EQ(**result, record);
  EXPECT_TRUE(fs::is_symlink(folder_ / "segment-000001.wav.failed"));
  EXPECT_EQ(stub().requests(POST, TRANSCRIBE).size(), 3u);
}

TEST_F(StreamingSessionTest, A401AnsweredByARefreshAndAResendIsOneAttempt) {
  stub().script(POST, TRANSCRIBE, Reply::json(401, {{"error", "expired"}}));
  auto handle = start_session();
  send(segment(0, SpeechVerdict::Detected));
  end_recording();

  // No retry wait is needed: the result comes without moving the clock.
  const auto result = finished(handle, handle.wait_result());
  ASSERT_TRUE(result && *result);
  EXPECT_EQ((*result)->status, "complete");
  const auto sent = stub().requests(POST, TRANSCRIBE);
  ASSERT_EQ(sent.size(), 2u);
  EXPECT_NE(sent[0].header("authorization"), sent[1].header("authorization"));
  EXPECT_EQ(stub().requests(POST, "/v1/auth/refresh").size(), 1u);
}

TEST_F(StreamingSessionTest, ARefreshAnswered401BlocksDictationUntilTheUserSignsIn) {
  stub().script(POST, TRANSCRIBE, Reply::json(401, {{"error", "expired"}}));
  stub().script(POST, "/v1/auth/refresh", Reply::json(401, {{"error", "revoked"}}));
  auto handle = start_session();
  send(segment(0, SpeechVerdict::Detected));

  ASSERT_TRUE(bed_.test.pages().wait_for("dictation:readiness"));
  EXPECT_EQ(
      bed_.test.pages().events_named("dictation:readiness").front().payload,
      (nlohmann::json{{"kind", "attention"}, {"message", "Session expired — sign in to dictate"}}));
  // The attempt failed and the next one waits its second.
  bed_.clock->wait_for_sleepers(2);
  EXPECT_EQ(part_status(handle.transcript_id(), 0), "failed");
}

// The recorder's last segment arrives after the stop was asked for, and is shorter than 120 s.
TEST_F(StreamingSessionTest, StopAndSaveKeepsEverySegmentTheRecorderStillHandsOver) {
  auto handle = start_session();
  const int64_t id = handle.transcript_id();
  send(segment(0, SpeechVerdict::Detected));
  std::move(handle).stop_and_save();
  send(segment(1, SpeechVerdict::Detected, 40.0));
  end_recording();
  app().runtime().wait_idle_for_testing();

  const auto record = db().get_transcript(id).value();
  ASSERT_TRUE(record);
  EXPECT_EQ(record->status, "stopped");
  EXPECT_EQ(record->final_text, "hello world hello world");
  EXPECT_EQ(part_status(id, 1), "complete");
  EXPECT_EQ(stub().requests(POST, "/v1/cleanup").size(), 0u);
}

// The recorder ends its segments before the dictation says what becomes of a recording that
// handed over none: the session waits for that word, whichever comes first.
TEST_F(StreamingSessionTest, ARecordingWithoutSegmentsEndsAsTheDictationSays) {
  using Control = StreamingTranscriptControl;
  const struct {
    const char* name;
    std::optional<Control> verdict;  // none: the dictation drops its handle
    std::optional<std::string> status;
    StreamingResult::error_type error;
  } cases[] = {
      {"dropped", std::nullopt, std::nullopt, "Transcription cancelled"},
      {"cancelled", Control::Cancel, std::nullopt, "Transcription cancelled"},
      {"finished", Control::Finish, "needs_attention", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const int64_t id = db().create_streaming_transcript(SESSION).value().id;
    auto [result_tx, result_rx] = runtime::OneShot<StreamingResult>::make();
    auto [control_tx, control_rx] = runtime::OneShot<Control>::make();
    auto channel = audio::recorder::make_segment_channel();
    { auto ended = std::move(channel.sender); }
    (void)app().runtime().spawn(
        [&app = app(),
         inputs = SessionTaskInputs{settings_, root_, SESSION, id, std::move(channel.receiver),
                                    std::move(control_rx), std::move(result_tx),
                                    nullptr}]() mutable { run_session(app, std::move(inputs)); });

    if (c.verdict) {
      control_tx.send(*c.verdict);
    } else {
      auto dropped = std::move(control_tx);
    }
    const auto result = result_rx.recv();

    ASSERT_TRUE(result);
    const auto row = db().get_transcript(id).value();
    if (c.status) {
      ASSERT_TRUE(*result) << result->error();
      EXPECT_EQ((*result)->status, *c.status);
      ASSERT_TRUE(row);
      EXPECT_EQ(row->status, *c.status);
    } else {
      EXPECT_EQ(*result, StreamingResult(std::unexpected(c.error)));
      EXPECT_EQ(row, std::nullopt);
    }
    app().runtime().wait_idle_for_testing();
  }
}

TEST_F(StreamingSessionTest, CancelAbortsUploadsDeletesTheRowAndTheRecordingAndDiscardsTheSession) {
  const int64_t id = db().create_streaming_transcript(SESSION).value().id;
  auto [result_tx, result_rx] = runtime::OneShot<StreamingResult>::make();
  auto [control_tx, control_rx] = runtime::OneShot<StreamingTranscriptControl>::make();
  auto channel = audio::recorder::make_segment_channel();
  (void)app().runtime().spawn(
      [&app = app(),
       inputs = SessionTaskInputs{settings_, root_, SESSION, id, std::move(channel.receiver),
                                  std::move(control_rx), std::move(result_tx), nullptr}]() mutable {
        run_session(app, std::move(inputs));
      });
  stub().hold(POST, TRANSCRIBE);
  channel.sender.send(segment(0, SpeechVerdict::Detected));
  ASSERT_TRUE(stub().wait_for_requests(POST, TRANSCRIBE, 1));

  control_tx.send(StreamingTranscriptControl::Cancel);
  EXPECT_EQ(result_rx.recv(), StreamingResult(std::unexpected("Transcription cancelled")));
  EXPECT_EQ(db().get_transcript(id).value(), std::nullopt);
  EXPECT_FALSE(fs::exists(folder_));
  EXPECT_EQ(stub().requests("DELETE", fmt::format("/v1/transcribe/session/{}", SESSION)).size(),
            1u);
  EXPECT_TRUE(db().pending_transcription_deletions().value().empty());
  // The upload in flight is abandoned, not awaited until the service answers.
  EXPECT_TRUE(app().runtime().wait_tasks_idle_for_testing(10s));

  // An answer for the aborted upload would come too late and change nothing.
  stub().release(POST, TRANSCRIBE);
  app().runtime().wait_idle_for_testing();
  EXPECT_TRUE(parts(id).empty());
}

}  // namespace
}  // namespace tarnwick::services::streaming_transcript
