// The one line of transcript retries, on a real runtime with retries that wait for a go: a few
// run at once, the user's before the app's, a transcript asked for again while its retry waits is
// retried once for both, a deleted transcript's retry is taken out of the line, and a quit answers
// what still waits without running it.

#include "services/streaming_transcript/retry_line.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <map>
#include <mutex>
#include <optional>
#include <stop_token>
#include <string>
#include <vector>

#include "runtime/channel.h"
#include "runtime/job_queue.h"
#include "runtime/runtime.h"
#include "services/streaming_transcript/part_retry.h"
#include "shell/service_line.h"

namespace tarnwick::services::streaming_transcript {
namespace {

constexpr std::chrono::seconds PATIENCE{30};  // only keeps a failing run from hanging

RetryKey key(int64_t id) {
  return RetryKey{.data_root = "/data", .row = {.id = id, .session_id = std::nullopt}};
}

// Retries that note their start and then wait for a go (or their stop), and the answers they give,
// by transcript id: the row's id, or the error's text. Outlives the line and the runtime.
class GatedRetries {
 public:
  RetryWork work(int64_t id) {
    return [this, id](std::stop_token stop) -> RetryOutcome {
      {
        std::lock_guard lock(mutex_);
        started_.push_back(id);
      }
      changed_.notify_all();
      if (!go_.recv(stop)) return retry_failure("stopped where it stood");
      storage::models::TranscriptRecord record;
      record.id = id;
      return record;
    };
  }
  RetryAnswer answer(int64_t id) {
    return [this, id](const RetryOutcome& outcome) {
      {
        std::lock_guard lock(mutex_);
        answers_[id].push_back(outcome ? std::to_string(outcome->id) : outcome.error().display());
      }
      changed_.notify_all();
    };
  }
  void go() { go_.send(0); }

  bool started_count(std::size_t count) {
    std::unique_lock lock(mutex_);
    return changed_.wait_for(lock, PATIENCE, [&] { return started_.size() >= count; });
  }
  bool answered_count(std::size_t count) {
    std::unique_lock lock(mutex_);
    return changed_.wait_for(lock, PATIENCE, [&] {
      std::size_t answered = 0;
      for (const auto& [id, texts] : answers_) answered += texts.size();
      return answered >= count;
    });
  }
  std::vector<int64_t> started() const {
    std::lock_guard lock(mutex_);
    return started_;
  }
  std::map<int64_t, std::vector<std::string>> answers() const {
    std::lock_guard lock(mutex_);
    return answers_;
  }

 private:
  runtime::Channel<int> go_;
  mutable std::mutex mutex_;
  std::condition_variable changed_;
  std::vector<int64_t> started_;
  std::map<int64_t, std::vector<std::string>> answers_;
};

class RetryLineTest : public ::testing::Test {
 protected:
  // A retry still waiting for its go (a failed run) is stopped, so that the shutdown ends.
  ~RetryLineTest() override {
    quit_.request_stop();
    runtime_.shutdown();
  }

  // The app's own retries of transcripts 1 to 4; the first RETRIES_AT_ONCE of them run.
  void ask_for_the_apps_four() {
    for (const int64_t id : {1, 2, 3, 4}) {
      line_.ask(key(id), Asker::App, retries_.work(id), retries_.answer(id));
    }
    ASSERT_TRUE(retries_.started_count(RETRIES_AT_ONCE));
    // Both start at once, in either order.
    EXPECT_THAT(retries_.started(), ::testing::UnorderedElementsAre(1, 2));
  }

  GatedRetries retries_;
  runtime::Runtime runtime_;
  std::stop_source quit_;
  runtime::JobQueue service_line_{runtime_, shell::SERVICE_JOBS_AT_ONCE, quit_.get_token()};
  RetryLine line_{service_line_, quit_.get_token()};
};

TEST_F(RetryLineTest, TheUsersRetriesGoFirstAndATranscriptAskedForTwiceIsRetriedOnce) {
  ask_for_the_apps_four();
  line_.ask(key(4), Asker::User, retries_.work(4), retries_.answer(4));
  line_.ask(key(5), Asker::User, retries_.work(5), retries_.answer(5));

  // One retry ends at a time, and the next in line takes its place.
  for (std::size_t ended = 1; ended <= 3; ++ended) {
    retries_.go();
    ASSERT_TRUE(retries_.started_count(RETRIES_AT_ONCE + ended));
  }
  retries_.go();
  retries_.go();
  ASSERT_TRUE(retries_.answered_count(6));

  const auto started = retries_.started();
  EXPECT_EQ(std::vector(started.begin() + RETRIES_AT_ONCE, started.end()),
            (std::vector<int64_t>{4, 5, 3}));
  EXPECT_EQ(retries_.answers().at(4), (std::vector<std::string>{"4", "4"}));
}

TEST_F(RetryLineTest, AQuitStopsTheRunningRetriesAndAnswersTheOthersUnrun) {
  ask_for_the_apps_four();

  quit_.request_stop();
  ASSERT_TRUE(retries_.answered_count(4));
  line_.ask(key(5), Asker::User, retries_.work(5), retries_.answer(5));

  const std::string stopped(TRANSCRIPTION_STOPPED);
  EXPECT_EQ(retries_.answers(),
            (std::map<int64_t, std::vector<std::string>>{{1, {"stopped where it stood"}},
                                                         {2, {"stopped where it stood"}},
                                                         {3, {stopped}},
                                                         {4, {stopped}},
                                                         {5, {stopped}}}));
  EXPECT_THAT(retries_.started(), ::testing::UnorderedElementsAre(1, 2));
}

// A transcript deleted while its retry waits or runs: the waiting one never starts, the running
// one is stopped, both are answered why at once, and the next in line takes the place.
TEST_F(RetryLineTest, AWithdrawnRetryIsAnsweredAtOnceAndItsPlaceGoesToTheNext) {
  ask_for_the_apps_four();

  line_.withdraw(key(4), "gone");
  line_.withdraw(key(1), "gone");
  ASSERT_TRUE(retries_.answered_count(2));
  ASSERT_TRUE(retries_.started_count(RETRIES_AT_ONCE + 1));
  retries_.go();
  retries_.go();
  ASSERT_TRUE(retries_.answered_count(4));

  EXPECT_EQ(retries_.answers(), (std::map<int64_t, std::vector<std::string>>{
                                    {1, {"gone"}}, {2, {"2"}}, {3, {"3"}}, {4, {"gone"}}}));
  EXPECT_EQ(retries_.started().back(), 3);
  EXPECT_EQ(retries_.started().size(), 3u);
}

}  // namespace
}  // namespace tarnwick::services::streaming_transcript
