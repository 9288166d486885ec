// The retry of a stored transcript and the clean-up of a stopped recording, as the pages call
// them, against the loopback stand-in with real WAV files and a real SQLCipher history; however
// many retries the pages ask for, the uploads and the app's threads stay within one bound.

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <expected>
#include <filesystem>
#include <future>
#include <map>
#include <mutex>
#include <optional>
#include <stop_token>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "auth/session.h"
#include "services/streaming_transcript/part_retry.h"
#include "services/streaming_transcript/part_tasks.h"
#include "services/streaming_transcript/retry_line.h"
#include "storage/db.h"
#include "storage/db_wait.h"
#include "storage/settings.h"
#include "support/account_test_bed.h"
#include "support/db_files.h"
#include "support/held_database.h"
#include "support/wav_files.h"

namespace tarnwick::dictation::retry {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;
using storage::db::Database;
using testing::Reply;

constexpr const char* TRANSCRIBE = "/v1/transcribe";
constexpr const char* SESSION = "0c7d1f2a-retry";

class TranscriptRetry : public ::testing::Test {
 protected:
  TranscriptRetry() {
    bed_.sign_in("ann@example.com");
    root_ = auth::session::active_data_root(bed_.app());
    bed_.test.use_history(database_);
  }

  // A transcript whose single-file transcription failed, with its recording at `audio`.
  int64_t failed_transcript(const std::string& audio = "History/Recordings/take.wav") {
    files_.execute(fmt::format(
        "INSERT INTO transcripts (raw_text, final_text, timestamp, duration_secs, word_count, "
        "status, audio_path, audio_saved, error) "
        "VALUES ('', '', 1700000000, 2.0, 0, 'failed', '{}', 1, 'Network down')",
        audio));
    return query_last_id();
  }
  int64_t query_last_id() { return database_->get_last_transcript().value()->id; }

  fs::path write_recording(const std::string& relative) {
    const auto path = root_ / relative;
    fs::create_directories(path.parent_path());
    testing::write_pcm16_wav(path, std::vector<int16_t>(16000, 500), 1, 16000);
    return path;
  }

  // A recording session of `parts` segments whose uploads all failed for good: it waits,
  // "needs_attention", for a retry.
  int64_t held_recording(const std::string& session, int32_t parts) {
    const int64_t id = database_->create_streaming_transcript(session).value().id;
    for (int32_t index = 0; index < parts; ++index) {
      const auto segment = write_recording(
          fmt::format("History/RecordingSessions/{}/segment-{:06}.wav", session, index));
      EXPECT_TRUE(
          database_->add_transcript_part(id, index, segment.string(), 1.0, "ab", "detected"));
      EXPECT_TRUE(database_->fail_transcript_part(id, index, "Network down"));
    }
    EXPECT_EQ(database_->finish_streaming_transcript(id).value().status, "needs_attention");
    return id;
  }

  // The row as the page names it: its id with the recording session the history gives it.
  json row(int64_t id) {
    const auto record = database_->get_transcript(id).value();
    const auto session = record ? record->session_id : std::nullopt;
    return {{"id", id}, {"sessionId", session ? json(*session) : json(nullptr)}};
  }
  json retry(int64_t id) { return bed_.test.invoke("retry_transcript", row(id)).value(); }
  std::string retry_error(int64_t id) {
    return bed_.test.invoke("retry_transcript", row(id)).error();
  }
  std::expected<json, std::string> clean_up(int64_t id) {
    return bed_.test.invoke("cleanup_transcript", row(id));
  }
  std::size_t uploads() const { return bed_.stub.requests("POST", TRANSCRIBE).size(); }

  testing::AccountTestBed bed_;
  fs::path root_;
  testing::DbFiles files_;
  std::shared_ptr<Database> database_ = files_.open();
};

TEST_F(TranscriptRetry, UnknownIdIsNotFound) {
  EXPECT_EQ(retry_error(4242), "transcript not found");
  EXPECT_EQ(clean_up(4242).error(), "transcript not found");
}

TEST_F(TranscriptRetry, FailedTranscriptWithoutItsRecordingCannotBeRetried) {
  const int64_t id = failed_transcript();
  EXPECT_EQ(retry_error(id), "recording no longer available");
  EXPECT_EQ(database_->get_transcript(id).value()->error, "Network down");
  EXPECT_EQ(uploads(), 0u);
}

TEST_F(TranscriptRetry, FailedTranscriptIsTranscribedAgainAndCompleted) {
  auto settings = storage::settings::load_settings(bed_.app());
  settings.keep_audio_recordings = false;
  ASSERT_TRUE(storage::settings::save_settings(bed_.app(), settings));
  const int64_t id = failed_transcript();
  const auto recording = write_recording("History/Recordings/take.wav");

  const json record = retry(id);

  EXPECT_EQ(record["status"], "complete");
  EXPECT_EQ(record["finalText"], "hello world");
  EXPECT_EQ(record["audioPath"], nullptr);
  EXPECT_EQ(record["audioSaved"], false);
  EXPECT_FALSE(fs::exists(recording));
  EXPECT_EQ(uploads(), 1u);
}

// A retry that meets its history in use by another program waits for it, as the app's own work
// does, and completes once it is free, instead of answering the engine's "database is locked".
TEST_F(TranscriptRetry, ARetryWaitsForAHistoryInUseAndCompletesOnceItIsFree) {
  storage::db_wait::wait_while_in_use(bed_.app(), *database_);
  const int64_t id = failed_transcript();
  write_recording("History/Recordings/take.wav");
  const json seen = row(id);
  std::optional<testing::DatabaseHeldElsewhere> held(std::in_place, files_.path());

  auto answer =
      std::async(std::launch::async, [&] { return bed_.test.invoke("retry_transcript", seen); });
  bed_.clock->wait_for_sleepers(1);  // the retry found the history in use and waits for it
  held.reset();
  bed_.clock->advance(storage::db_wait::RETRY_DELAY);

  const auto record = answer.get();
  ASSERT_TRUE(record) << record.error();
  EXPECT_EQ((*record)["status"], "complete");
  EXPECT_EQ((*record)["finalText"], "hello world");
  EXPECT_EQ(uploads(), 1u);
}

TEST_F(TranscriptRetry, SecondUnauthorizedAnswerEndsTheRetryAfterTwoRequests) {
  const int64_t id = failed_transcript();
  write_recording("History/Recordings/take.wav");
  bed_.stub.script("POST", TRANSCRIBE, Reply::json(401, {{"error", "expired"}}));
  bed_.stub.script("POST", TRANSCRIBE, Reply::json(401, {{"error", "expired"}}));

  const std::string error = retry_error(id);

  EXPECT_EQ(uploads(), 2u);
  EXPECT_EQ(bed_.stub.requests("POST", "/v1/auth/refresh").size(), 1u);
  // The rejected session is forgotten (dictation waits for a new sign-in), which also moved the
  // app's history handle away from the account's file.
  EXPECT_FALSE(auth::session::load_tokens(bed_.app()).value());
  const auto row = files_.open()->get_transcript(id).value().value();
  EXPECT_EQ(row.status, "failed");
  EXPECT_EQ(row.error, error);
}

TEST_F(TranscriptRetry, RecordingSessionWithoutASessionIdIsUnavailable) {
  files_.execute(
      "INSERT INTO transcripts (raw_text, final_text, timestamp, duration_secs, word_count, "
      "status) VALUES ('', '', 1700000000, 2.0, 0, 'needs_attention')");
  EXPECT_EQ(retry_error(query_last_id()), "Recording session is unavailable");
}

TEST_F(TranscriptRetry, SilentRecordingIsUploadedAgainFromItsSessionFolder) {
  const int64_t id = database_->create_streaming_transcript(SESSION).value().id;
  const auto folder = root_ / "History" / "RecordingSessions" / SESSION;
  for (int32_t index = 0; index < 2; ++index) {
    write_recording(fmt::format("History/RecordingSessions/{}/segment-{:06}.wav", SESSION, index));
    ASSERT_TRUE(database_->add_transcript_part(
        id, index, (folder / fmt::format("segment-{:06}.wav", index)).string(), 1.0, "ab",
        "silence"));
    ASSERT_TRUE(database_->skip_silent_transcript_part(id, index));
  }
  ASSERT_EQ(database_->finish_streaming_transcript(id).value().status, "no_speech");

  const json record = retry(id);

  EXPECT_EQ(uploads(), 2u);
  EXPECT_EQ(record["status"], "complete");
  EXPECT_EQ(record["finalText"], "hello world hello world");
}

// Transcribed anyway, a recording with a segment no recovery takes in its middle gets the text of
// the segments on both sides, with that file named on the row.
TEST_F(TranscriptRetry, ASilentRecordingWithAnUntakeableMiddleSegmentGetsTheTextOfBothSides) {
  bed_.stub.answer_with("POST", TRANSCRIBE, [](const testing::RecordedRequest& request) {
    return Reply::json(
        200, {{"text", "part " + request.part("partIndex")->content}, {"language", "en"}});
  });
  const int64_t id = database_->create_streaming_transcript(SESSION).value().id;
  const auto folder = root_ / "History" / "RecordingSessions" / SESSION;
  for (const int32_t index : {0, 2}) {
    write_recording(fmt::format("History/RecordingSessions/{}/segment-{:06}.wav", SESSION, index));
    ASSERT_TRUE(database_->add_transcript_part(
        id, index, (folder / fmt::format("segment-{:06}.wav", index)).string(), 1.0, "ab",
        "silence"));
    ASSERT_TRUE(database_->skip_silent_transcript_part(id, index));
  }
  fs::create_symlink(write_recording("elsewhere.wav"), folder / "segment-000001.wav");
  ASSERT_EQ(database_->finish_streaming_transcript(id).value().status, "no_speech");

  const json record = retry(id);

  EXPECT_EQ(record["status"], "complete");
  EXPECT_EQ(record["finalText"], "part 0 part 2");
  EXPECT_EQ(record["error"],
            "Some audio of this recording could not be recovered and was kept in its folder: "
            "segment-000001.wav: A link to another file");
  EXPECT_EQ(uploads(), 2u);
  EXPECT_TRUE(fs::is_symlink(folder / "segment-000001.wav"));
}

// Nothing in the folder can become a part: the retry says so instead of answering with the row.
TEST_F(TranscriptRetry, ARetryThatCanDoNothingAnswersWhy) {
  const int64_t id = database_->create_streaming_transcript(SESSION).value().id;
  ASSERT_TRUE(database_->finish_streaming_transcript(id));
  const auto folder = root_ / "History" / "RecordingSessions" / SESSION;
  fs::create_directories(folder);
  const auto elsewhere = write_recording("elsewhere.wav");
  fs::create_symlink(elsewhere, folder / "segment-000009.wav.failed");

  EXPECT_EQ(retry_error(id),
            "Some audio of this recording could not be recovered and was kept in its folder: "
            "segment-000009.wav.failed: A link to another file");

  EXPECT_EQ(uploads(), 0u);
  EXPECT_EQ(database_->get_transcript(id).value()->status, "needs_attention");
  EXPECT_TRUE(fs::is_symlink(folder / "segment-000009.wav.failed"));
}

// A row is retried only as the page saw it, with its recording session: another session's row
// under its id (a history started since) is left as it is and nothing is sent, also when the
// history changes between the choice of the route and the retry's own reading of the row.
TEST_F(TranscriptRetry, AnotherSessionsRowUnderTheIdIsNeitherRetriedNorCleanedUp) {
  const int64_t id = database_->create_streaming_transcript(SESSION).value().id;
  const auto folder = root_ / "History" / "RecordingSessions" / SESSION;
  write_recording(fmt::format("History/RecordingSessions/{}/segment-000000.wav", SESSION));
  ASSERT_TRUE(database_->add_transcript_part(id, 0, (folder / "segment-000000.wav").string(), 1.0,
                                             "ab", "silence"));
  ASSERT_TRUE(database_->skip_silent_transcript_part(id, 0));
  ASSERT_EQ(database_->finish_streaming_transcript(id).value().status, "no_speech");
  const auto before = database_->get_transcript(id).value();
  const json seen = {{"id", id}, {"sessionId", "0c7d1f2a-earlier"}};

  EXPECT_EQ(bed_.test.invoke("retry_transcript", seen).error(), storage::models::NOT_IN_HISTORY);
  EXPECT_EQ(bed_.test.invoke("cleanup_transcript", seen).error(), storage::models::NOT_IN_HISTORY);
  EXPECT_EQ(services::streaming_transcript::retry_failed_parts(
                bed_.app(), bed_.test.state(), storage::settings::load_settings(bed_.app()),
                {.id = id, .session_id = "0c7d1f2a-earlier"}),
            std::unexpected(std::string(storage::models::NOT_IN_HISTORY)));

  EXPECT_EQ(uploads(), 0u);
  EXPECT_EQ(database_->get_transcript(id).value(), before);
}

TEST_F(TranscriptRetry, RowsWithATextComeBackUnchanged) {
  const int64_t id = files_.insert_transcript("already done");
  const json before = storage::models::to_json(database_->get_transcript(id).value().value());
  EXPECT_EQ(retry(id), before);
  EXPECT_EQ(clean_up(id).value(), before);
  EXPECT_TRUE(bed_.test.pages().events_named("transcript:updated").empty());
}

TEST_F(TranscriptRetry, StoppedInactiveRecordingIsCleanedUp) {
  const int64_t id = database_->create_streaming_transcript(SESSION).value().id;
  ASSERT_TRUE(database_->add_transcript_part(id, 0, "segment-000000.wav", 120.0, "ab", "detected"));
  ASSERT_TRUE(database_->complete_transcript_part(id, 0, "um so the plan", "en"));
  ASSERT_TRUE(database_->save_inactive_stopped_recording(
      id, 120.0, "History/RecordingSessions/" + std::string(SESSION)));

  const json record = clean_up(id).value();

  EXPECT_EQ(record["status"], "stopped_inactive_cleaned");
  EXPECT_EQ(record["finalText"], "um so the plan");
  EXPECT_EQ(record["error"], nullptr);
  EXPECT_EQ(bed_.stub.requests("POST", "/v1/cleanup").size(), 1u);
}

// The most threads this process ran at once while it lived, counted in /proc/self/task every
// millisecond on a thread of its own.
class ThreadPeak {
 public:
  ThreadPeak()
      : sampler_([this](std::stop_token stop) {
          std::mutex mutex;
          std::condition_variable_any never_notified;
          std::unique_lock lock(mutex);
          while (!stop.stop_requested()) {
            std::size_t now = 0;
            for ([[maybe_unused]] const auto& task : fs::directory_iterator("/proc/self/task")) {
              ++now;
            }
            if (now > peak_) peak_ = now;
            never_notified.wait_for(lock, stop, std::chrono::milliseconds(1), [] { return false; });
          }
        }) {}

  std::size_t peak() const { return peak_; }

 private:
  std::atomic<std::size_t> peak_{0};
  std::jthread sampler_;  // last: stops and joins before the peak goes
};

// Should the test fail, what it leaves running must still end, or the app's shutdown would wait
// for it for good: the held uploads are let go, and retries waiting between their attempts on the
// test's manual clock see that clock move on.
class LetItEndOnFailure {
 public:
  explicit LetItEndOnFailure(testing::AccountTestBed& bed) : bed_(bed) {}
  LetItEndOnFailure(const LetItEndOnFailure&) = delete;
  LetItEndOnFailure& operator=(const LetItEndOnFailure&) = delete;
  ~LetItEndOnFailure() {
    if (!::testing::Test::HasFailure()) return;
    bed_.stub.release("POST", TRANSCRIBE);
    constexpr int ROUNDS = 1200;  // a minute or more of the waits below
    for (int round = 0; round < ROUNDS; ++round) {
      if (bed_.app().runtime().wait_tasks_idle_for_testing(std::chrono::milliseconds(50))) return;
      bed_.clock->advance(std::chrono::minutes(1));
    }
  }

 private:
  testing::AccountTestBed& bed_;
};

// Retry clicks on rows whose recordings wait, while the service holds every upload: however many
// there are, the uploads in flight and the threads stay within the line's bound, each part is
// sent once, and every click is answered with the finished row.
TEST_F(TranscriptRetry, ManyRetriesWhileTheServiceHoldsTheUploadsStayWithinOneBound) {
  constexpr int ROWS = 30;
  constexpr int32_t PARTS = 2;
  constexpr int RETRIES = 300;
  // Tens, not hundreds: the runtime's worker cap, the stand-in's threads and a few more.
  constexpr std::size_t MOST_THREADS = 100;
  constexpr std::size_t MOST_UPLOADS = services::streaming_transcript::RETRIES_AT_ONCE *
                                       services::streaming_transcript::UPLOAD_PERMITS;
  std::vector<int64_t> ids;
  for (int row = 0; row < ROWS; ++row) {
    ids.push_back(held_recording(fmt::format("{}-{:02}", SESSION, row), PARTS));
  }
  bed_.stub.hold("POST", TRANSCRIBE);
  const LetItEndOnFailure let_it_end(bed_);
  const ThreadPeak threads;

  std::vector<std::future<std::expected<json, std::string>>> answers;
  for (int call = 0; call < RETRIES; ++call) {
    answers.push_back(bed_.test.invoke_later("retry_transcript", row(ids[call % ROWS])));
  }
  ASSERT_TRUE(
      bed_.stub.wait_for_requests("POST", TRANSCRIBE, MOST_UPLOADS, std::chrono::seconds(60)));
  bed_.stub.release("POST", TRANSCRIBE);
  // The patience only keeps a failing run from hanging.
  const auto patience = std::chrono::steady_clock::now() + std::chrono::seconds(120);
  std::size_t finished = 0;
  std::string other;  // the first answer that is not the finished row
  for (auto& answer : answers) {
    if (answer.wait_until(patience) != std::future_status::ready) {
      other = "no answer";
      break;
    }
    const auto record = answer.get();
    if (record && (*record)["status"] == "complete") {
      ++finished;
    } else if (other.empty()) {
      other = record ? record->dump() : record.error();
    }
  }
  EXPECT_EQ(finished, answers.size()) << other;
  EXPECT_LE(bed_.stub.peak_concurrency("POST", TRANSCRIBE), MOST_UPLOADS);
  EXPECT_LE(threads.peak(), MOST_THREADS);
  std::map<std::pair<std::string, std::string>, int> sent;
  for (const auto& request : bed_.stub.requests("POST", TRANSCRIBE)) {
    ++sent[{request.part("sessionId")->content, request.part("partIndex")->content}];
  }
  EXPECT_EQ(sent.size(), static_cast<std::size_t>(ROWS * PARTS));
  for (const auto& [part, times] : sent) {
    EXPECT_EQ(times, 1) << part.first << " part " << part.second;
  }
}

// A retry that waits in line while the user signs out is answered that the user signed out, and
// its row stays in that account's history as it was.
TEST_F(TranscriptRetry, ARetryWaitingAtASignOutIsAnsweredThatTheUserSignedOut) {
  constexpr auto ROWS = services::streaming_transcript::RETRIES_AT_ONCE + 1;
  std::map<std::string, int64_t> by_session;
  for (std::size_t row = 0; row < ROWS; ++row) {
    const auto session = fmt::format("{}-{:02}", SESSION, row);
    by_session[session] = held_recording(session, 1);
  }
  bed_.stub.hold("POST", TRANSCRIBE);
  const LetItEndOnFailure let_it_end(bed_);
  std::map<int64_t, std::future<std::expected<json, std::string>>> answers;
  for (const auto& [session, id] : by_session) {
    answers.emplace(id, bed_.test.invoke_later("retry_transcript", row(id)));
  }
  ASSERT_TRUE(bed_.stub.wait_for_requests("POST", TRANSCRIBE, ROWS - 1, std::chrono::seconds(60)));
  for (const auto& request : bed_.stub.requests("POST", TRANSCRIBE)) {
    by_session.erase(request.part("sessionId")->content);
  }
  ASSERT_EQ(by_session.size(), 1u);
  const int64_t waiting = by_session.begin()->second;

  ASSERT_TRUE(bed_.test.invoke("sign_out", json::object()));
  bed_.stub.release("POST", TRANSCRIBE);

  auto& answer = answers.at(waiting);
  ASSERT_EQ(answer.wait_for(std::chrono::seconds(60)), std::future_status::ready);
  const auto answered = answer.get();
  ASSERT_FALSE(answered) << answered->dump();
  EXPECT_EQ(answered.error(), services::streaming_transcript::SIGNED_OUT_BEFORE_RETRY);
  // The account switch the sign-out left for the retries' end moves the app's handle to the
  // anonymous history, at a moment of its own: the account's file is read on its own.
  const auto account_history = files_.try_open();
  ASSERT_TRUE(account_history) << account_history.error().display();
  const auto left = (*account_history)->get_transcript(waiting);
  ASSERT_TRUE(left && *left);
  EXPECT_EQ((*left)->status, "needs_attention");
  EXPECT_EQ(uploads(), ROWS - 1);
}

}  // namespace
}  // namespace tarnwick::dictation::retry
