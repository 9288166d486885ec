// The dictation controller's capture over the real recorder and transcription session.

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>

#include "auth/session.h"
#include "commands/dictation/capture.h"
#include "runtime/channel.h"
#include "storage/db.h"
#include "support/test_app.h"

namespace tarnwick::commands::dictation {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

constexpr uint32_t RATE = 16000;

class DictationCaptureTest : public ::testing::Test {
 protected:
  // Opens the database under the active data root, so the transcript written when the session ends
  // can be read back. It also makes the microphone mono at RATE, so delivered sample counts follow
  // directly from clock time.
  DictationCaptureTest() {
    test_.state().db = storage::db::Database::open(root_ / "tarnwick.db",
                                                   test_.app().platform().keychain)
                           .value();
    test_.microphone().set_input_config(
        platform::InputConfig{.channels = 1, .sample_rate = RATE});
  }

  // Members initialise in declaration order: the clock must exist before test_ takes it, and test_
  // before root_ asks it for the data root.
  std::shared_ptr<runtime::ManualClock> clock_ = std::make_shared<runtime::ManualClock>();
  testing::TestApp test_{{.clock = clock_}};
  fs::path root_ = auth::session::active_data_root(test_.app());
  fs::path folder_ = root_ / "History" / "RecordingSessions" / "s1";
};

// Giving up at such a stop would cancel the session and delete the segment already stored.
TEST_F(DictationCaptureTest, AStopThatFailsAfterASegmentWasWrittenStillEndsTheSessionNormally) {
  // The capture's recorder writes its segments into folder_, which is named after the session id
  // "s1" passed below.
  auto capture = capture::prepare_capture(test_.app(), folder_);
  ASSERT_TRUE(capture.recorder->start(test_.app(), std::nullopt));
  auto transcription = capture.start_transcription(DictationSettings{}, "s1");
  ASSERT_TRUE(transcription) << transcription.error();

  clock_->advance(121s);  // one whole 120 s segment of silence, and a second begun
  ASSERT_TRUE(test_.microphone().wait_for_delivered(121 * RATE));
  ASSERT_TRUE(fs::exists(folder_ / "segment-000000.wav"));
  fs::create_directory(folder_ / "segment-000001.wav");  // the last segment cannot take its name

  // Both finish callbacks share one sender, so the receiver gets whichever outcome fires first.
  auto [sender, receiver] = runtime::OneShot<std::string>::make();
  auto outcome = std::make_shared<runtime::OneShot<std::string>::Sender>(std::move(sender));
  ASSERT_TRUE(std::move(*capture.recorder)
                  .finish_in_background([outcome] { outcome->send("recorded"); },
                                        [outcome](std::string message) {
                                          outcome->send("failed: " + message);
                                        }));
  // The stop fails on the second segment's name, yet the success callback must still run.
  EXPECT_EQ(receiver.recv(), "recorded");

  // Storing the transcript happens on the runtime after finishing, so wait for it to go idle
  // before reading.
  test_.app().runtime().wait_idle_for_testing();
  const auto kept = test_.state().db->get_last_transcript().value();
  ASSERT_TRUE(kept);
  // Only silence was recorded, so the kept transcript is marked no_speech rather than failed. Its
  // audio path is relative to the data root.
  EXPECT_EQ(kept->status, "no_speech");
  EXPECT_EQ(kept->audio_path, "History/RecordingSessions/s1");
  EXPECT_TRUE(fs::exists(folder_ / "segment-000000.wav"));
}

}  // namespace
}  // namespace tarnwick::commands::dictation
