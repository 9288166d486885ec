// However many recordings wait at start, the app stays the user's: the real program, on a real
// encrypted history and the loopback stand-in of the account service, takes up five hundred
// recording folders that no row names, quits at once while they are under way, and at its next
// start finishes every one of them while a dictation is made, transcribed and pasted. However
// many retries the user asks for while the service holds the uploads, a quit is as quick.

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "services/streaming_transcript/retry_line.h"
#include "storage/models.h"
#include "support/account_service_stub.h"
#include "support/build_speed.h"
#include "support/headless_app.h"
#include "support/headless_calls.h"
#include "support/temp_dir.h"
#include "support/wav_files.h"

namespace tarnwick {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;
using std::chrono::seconds;
using testing::HeadlessApp;

constexpr int WAITING = 500;
constexpr std::string_view TRANSCRIBE = "/v1/transcribe";
// How long the waiting recordings may go without one more finished before the run counts as stuck:
// a sanitized build finishes them all in about ten seconds on an idle machine, and a loaded one is
// slower but keeps finishing them.
constexpr seconds STALL_PATIENCE{60};

// A dictation's folder as the recorder leaves it when the app ends under it: one finished
// segment, a tenth of a second of tone.
void plant_recording(const fs::path& sessions, int number) {
  const auto folder = sessions / fmt::format("00000000-0000-4000-8000-{:012x}", number);
  fs::create_directories(folder);
  testing::write_float_wav(folder / "segment-000000.wav",
                           testing::sine_wave(440.0, 0.3F, 0.1, 16000), 1, 16000);
}

// Makes the temp folders made while it lives in memory-backed storage, where the system has it.
// The history's durability is not what this test is about, and on a disk each of the thousands
// of commits five hundred recordings make waits for the device: on a loaded machine, minutes.
class TempFoldersInMemory {
 public:
  TempFoldersInMemory() {
    if (const char* outer = std::getenv("TMPDIR")) outer_ = outer;
    if (fs::is_directory(MEMORY)) ::setenv("TMPDIR", MEMORY, 1);
  }
  TempFoldersInMemory(const TempFoldersInMemory&) = delete;
  TempFoldersInMemory& operator=(const TempFoldersInMemory&) = delete;
  ~TempFoldersInMemory() {
    if (outer_) {
      ::setenv("TMPDIR", outer_->c_str(), 1);
    } else {
      ::unsetenv("TMPDIR");
    }
  }

 private:
  static constexpr const char* MEMORY = "/dev/shm";
  std::optional<std::string> outer_;
};

// The history's rows, newest first, page by page.
std::vector<json> history(HeadlessApp& app) {
  constexpr std::size_t PAGE = 100;  // the most a page holds
  std::vector<json> rows;
  for (std::size_t offset = 0;; offset += PAGE) {
    const auto page = app.invoke("get_transcript_history", {{"limit", PAGE}, {"offset", offset}});
    for (const auto& row : page["items"]) rows.push_back(row);
    if (page["items"].size() < PAGE) return rows;
  }
}

std::size_t completed(const std::vector<json>& rows) {
  return std::ranges::count_if(rows, [](const json& row) { return row["status"] == "complete"; });
}

// Waits until `count` rows are complete, for as long as more keep completing.
::testing::AssertionResult rows_complete(HeadlessApp& app, std::size_t count) {
  std::size_t done = 0;
  while (done < count) {
    const std::size_t before = done;
    if (!app.keep_reading_until(
            [&] {
              done = completed(history(app));
              return done > before;
            },
            seconds(1), STALL_PATIENCE)) {
      return ::testing::AssertionFailure() << done << " of " << count << " complete, none more in "
                                           << STALL_PATIENCE.count() << " s";
    }
  }
  return ::testing::AssertionSuccess();
}

// A signed-in user's encrypted history, made by a first start, with `count` recordings left
// waiting in its sessions folder for the next start to take up.
void sign_in_and_leave_recordings(testing::AccountServiceStub& stub,
                                  const testing::ScopedHome& home, int count) {
  {
    HeadlessApp first(stub);  // makes the encrypted history and signs in
    ASSERT_TRUE(first.ready()) << first.stderr_text();
    first.invoke("ensure_anonymous_session", {{"force", false}});
    ASSERT_EQ(first.quit(), 0);
  }
  const fs::path sessions = home.data_dir() / "History" / "RecordingSessions";
  for (int number = 0; number < count; ++number) plant_recording(sessions, number);
}

TEST(WaitingRecordings, FiveHundredAreFinishedWhileTheAppDictatesAndQuitsAtOnce) {
  const TempFoldersInMemory in_memory;
  testing::ScopedHome home;
  testing::TempDir dir;
  testing::AccountServiceStub stub;
  const auto speech = testing::make_speech_wav(dir.path());
  ASSERT_NO_FATAL_FAILURE(sign_in_and_leave_recordings(stub, home, WAITING));

  // Every folder is taken up; the quit comes while they wait for the service.
  stub.hold("POST", std::string(TRANSCRIBE));
  {
    HeadlessApp interrupted(stub);
    ASSERT_TRUE(interrupted.ready()) << interrupted.stderr_text();
    ASSERT_TRUE(
        interrupted.keep_reading_until([&] { return !stub.requests("POST", TRANSCRIBE).empty(); }));
    ASSERT_EQ(interrupted.quit(), 0) << interrupted.stderr_text();
  }
  stub.release("POST", std::string(TRANSCRIBE));

  // At the next start they are interrupted rows; a dictation is made while they are under way.
  stub.hold("POST", std::string(TRANSCRIBE));
  const std::size_t sent_before = stub.requests("POST", TRANSCRIBE).size();
  HeadlessApp app(stub);
  ASSERT_TRUE(app.ready()) << app.stderr_text();
  ASSERT_TRUE(app.keep_reading_until(
      [&] { return stub.requests("POST", TRANSCRIBE).size() > sent_before; }));
  app.control("microphone.feed", {{"wav", speech.string()}});
  app.press_shortcut();
  ASSERT_TRUE(app.reached_state("listening")) << app.stderr_text();
  const auto readings = testing::level_readings_for(speech);
  ASSERT_TRUE(app.keep_reading_until([&] { return app.count_events("audio-level") >= readings; }));
  app.press_shortcut();
  ASSERT_TRUE(app.reached_state("transcribing"));
  stub.release("POST", std::string(TRANSCRIBE));
  ASSERT_TRUE(app.reached_state("pasted"));
  EXPECT_EQ(app.control("clipboard.read"), "hello world");

  // Then every waiting recording is finished, each in its own complete row.
  constexpr auto ALL = static_cast<std::size_t>(WAITING + 1);
  ASSERT_TRUE(rows_complete(app, ALL));
  const auto rows = history(app);
  ASSERT_EQ(rows.size(), ALL);
  for (const auto& row : rows) EXPECT_EQ(row["finalText"], "hello world") << row.dump();
  EXPECT_EQ(app.quit(), 0) << app.stderr_text();
}

// Recordings taken up while the service holds each upload, at one start as they are and at the
// next with retry clicks on every one of them: each quit ends at once all the same and logs no
// error for what it stopped, and the start after finishes them.
TEST(WaitingRecordings, ManyRetriesWhileTheServiceHoldsTheUploadsLetTheAppQuitAtOnce) {
  constexpr int RECORDINGS = 20;
  // The bound a quit must keep. A quit that waited for a held upload would take at least the 30 s
  // the client gives a silent service.
  constexpr seconds QUIT_BOUND = seconds(5) + testing::QUIT_SLACK;
  const TempFoldersInMemory in_memory;
  testing::ScopedHome home;
  testing::AccountServiceStub stub;
  ASSERT_NO_FATAL_FAILURE(sign_in_and_leave_recordings(stub, home, RECORDINGS));

  stub.hold("POST", std::string(TRANSCRIBE));
  for (const int retries : {0, 300}) {
    SCOPED_TRACE(fmt::format("{} retries", retries));
    const std::size_t sent_before = stub.requests("POST", TRANSCRIBE).size();
    const std::size_t logged_before = testing::read_file(home.log_file()).size();
    HeadlessApp app(stub);
    ASSERT_TRUE(app.ready()) << app.stderr_text();
    ASSERT_TRUE(app.keep_reading_until(
        [&] { return stub.requests("POST", TRANSCRIBE).size() > sent_before; }));
    const auto rows = history(app);
    ASSERT_EQ(rows.size(), static_cast<std::size_t>(RECORDINGS));
    for (int call = 0; call < retries; ++call) {
      const auto& row = rows[call % RECORDINGS];
      app.send_invoke("retry_transcript", {{"id", row["id"]}, {"sessionId", row["sessionId"]}});
    }
    // Answered on the main thread after every retry above was handed to the runtime.
    app.invoke("get_dictation_state");
    EXPECT_EQ(app.quit_within(QUIT_BOUND), 0);
    const auto logged = testing::read_file(home.log_file()).substr(logged_before);
    EXPECT_EQ(logged.find("[ERROR]"), std::string::npos) << logged;
  }
  stub.release("POST", std::string(TRANSCRIBE));

  HeadlessApp app(stub);
  ASSERT_TRUE(app.ready()) << app.stderr_text();
  EXPECT_TRUE(rows_complete(app, RECORDINGS));
  EXPECT_EQ(app.quit(), 0) << app.stderr_text();
}

// A recording the user deletes while its retry waits for the held upload: the retry click made
// just before (whichever of the two calls the app takes first) is answered that the transcript is
// no longer in the history, and the recording that waited behind it in the line of retries is sent
// at once, while the service still holds the others.
TEST(WaitingRecordings, ARetryWhoseRowIsDeletedWhileItRunsAnswersTheRefusalAndTheLineMovesOn) {
  constexpr auto RUNNING = static_cast<int>(services::streaming_transcript::RETRIES_AT_ONCE);
  // Far less than the 20 s the client waits on a silent upload, after which a retry stopped
  // anyway.
  constexpr seconds MOVE_ON_BOUND = seconds(5) * testing::BUILD_SLOWDOWN;
  testing::ScopedHome home;
  testing::AccountServiceStub stub;
  ASSERT_NO_FATAL_FAILURE(sign_in_and_leave_recordings(stub, home, RUNNING + 1));
  stub.hold("POST", std::string(TRANSCRIBE));
  HeadlessApp app(stub);
  ASSERT_TRUE(app.ready()) << app.stderr_text();
  ASSERT_TRUE(app.keep_reading_until([&] {
    return stub.requests("POST", TRANSCRIBE).size() == static_cast<std::size_t>(RUNNING);
  }));
  const auto sent = stub.requests("POST", TRANSCRIBE);
  const auto rows = history(app);
  const auto running = std::ranges::find_if(rows, [&](const json& row) {
    return row["sessionId"] == sent.front().part("sessionId")->content;
  });
  ASSERT_NE(running, rows.end());
  const json row = {{"id", (*running)["id"]}, {"sessionId", (*running)["sessionId"]}};

  const int retry = app.send_invoke("retry_transcript", row);
  app.invoke("delete_transcript", row);

  const auto answer = app.answer_to(retry);
  ASSERT_TRUE(answer);
  EXPECT_EQ(answer->value("err", ""), storage::models::NOT_IN_HISTORY) << answer->dump();
  EXPECT_TRUE(
      app.keep_reading_until([&] { return stub.requests("POST", TRANSCRIBE).size() > sent.size(); },
                             std::chrono::milliseconds(100), MOVE_ON_BOUND));
  EXPECT_EQ(history(app).size(), static_cast<std::size_t>(RUNNING));
  EXPECT_EQ(app.quit(), 0) << app.stderr_text();
}

}  // namespace
}  // namespace tarnwick
