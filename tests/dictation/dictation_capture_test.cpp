// The dictation controller's capture over the real recorder, the WAV-fed microphone and the real
// streaming transcription session, on the app's manual clock.

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>

#include "auth/session.h"
#include "dictation/capture.h"
#include "dictation/pipeline.h"
#include "dictation/start.h"
#include "dictation/state.h"
#include "dictation/stop.h"
#include "runtime/channel.h"
#include "storage/db.h"
#include "support/account_test_bed.h"
#include "support/unresolved_data_folder.h"

namespace tarnwick::dictation {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

constexpr uint32_t RATE = 16000;
// How long a wait goes on with the recorder taking no audio and the awaited event not there.
constexpr auto STALL_LIMIT = 30s;

class DictationCaptureTest : public ::testing::Test {
 protected:
  DictationCaptureTest() {
    test().use_history(
        storage::db::Database::open(root_ / "tarnwick.db", app().platform().keychain).value());
    test().microphone().set_input_config(platform::InputConfig{.channels = 1, .sample_rate = RATE});
  }

  // A dictation still recording when a test gives up keeps its capture thread waiting on the
  // manual clock, which nothing advances any more, and the app could not shut down.
  // A dictation that has ended may still wait on that clock to return to Idle: it is left to the
  // app's shutdown.
  void TearDown() override {
    if (!dictation::state::is_recording(dictation::state::dictation_phase(test().state()))) return;
    pipeline::force_stop_dictation(app());
    app().runtime().wait_idle_for_testing();
  }

  // Waits for the `count`th "dictation:readiness" for as long as the recorder keeps taking the
  // microphone's audio: minutes of it go through the speech analysis first, which under a
  // sanitizer on a busy machine takes as long as it takes. Only a recorder that has stopped
  // taking audio, with the event still missing, gives up.
  bool wait_for_readiness_while_recording_moves(std::size_t count) {
    for (uint64_t taken = test().microphone().delivered_frames();;) {
      if (test().pages().wait_for("dictation:readiness", count, STALL_LIMIT)) return true;
      const uint64_t now = test().microphone().delivered_frames();
      if (now == taken) return false;
      taken = now;
    }
  }

  shell::App& app() { return bed_.app(); }
  testing::TestApp& test() { return bed_.test; }
  storage::db::Database& db() { return *test().state().db(); }

  testing::AccountTestBed bed_;
  fs::path root_ = [this] {
    bed_.sign_in("ann@example.com");
    return auth::session::active_data_root(bed_.app());
  }();
};

// Giving up at such a stop would cancel the session and delete the segment already stored.
TEST_F(DictationCaptureTest, AStopThatFailsAfterASegmentWasWrittenStillEndsTheSessionNormally) {
  const auto folder = root_ / "History" / "RecordingSessions" / "s1";
  auto capture = capture::prepare_capture(app(), folder);
  ASSERT_TRUE(capture.recorder->start(app(), std::nullopt));
  auto transcription = capture.start_transcription(DictationSettings{}, "s1");
  ASSERT_TRUE(transcription) << transcription.error();

  bed_.clock->advance(121s);  // one whole 120 s segment of silence, and a second one begun
  ASSERT_TRUE(test().microphone().wait_for_delivered(121 * RATE));
  ASSERT_TRUE(fs::exists(folder / "segment-000000.wav"));
  fs::create_directory(folder / "segment-000001.wav");  // the last segment cannot take its name

  auto [sender, receiver] = runtime::OneShot<std::string>::make();
  auto outcome = std::make_shared<runtime::OneShot<std::string>::Sender>(std::move(sender));
  ASSERT_TRUE(std::move(*capture.recorder)
                  .finish_in_background(
                      [outcome] { outcome->send("recorded"); },
                      [outcome](std::string message) { outcome->send("failed: " + message); }));
  EXPECT_EQ(receiver.recv(), "recorded");

  app().runtime().wait_idle_for_testing();
  const auto kept = db().get_transcript((*transcription)->transcript_id()).value();
  ASSERT_TRUE(kept);
  // The last second is only in the partial file, whose name a folder holds: it is transcribed
  // under its own number all the same, instead of the row saying that no speech was found in all
  // of it, and the folder is left where it is.
  EXPECT_EQ(kept->status, "cleaning");
  EXPECT_EQ(kept->raw_text, "hello world");
  EXPECT_TRUE(fs::exists(folder / "segment-000000.wav"));
  EXPECT_TRUE(fs::is_directory(folder / "segment-000001.wav"));
  EXPECT_TRUE(fs::exists(folder / "segment-1.wav"));
}

// The recorder ends the segments before the stop gives the session up: a session that took that
// end for a finished recording left a row without parts, resumed at every launch.
TEST_F(DictationCaptureTest, AStopWithoutAudioLeavesNoTranscriptBehind) {
  ASSERT_TRUE(start::start_dictation_internal(app()));
  const auto started = db().get_last_transcript().value();
  ASSERT_TRUE(started);
  const auto updates_before = test().pages().events_named("transcript:updated").size();

  // No time passes on the microphone's clock: not one buffer arrives before the stop.
  ASSERT_TRUE(stop::stop_dictation(app(), test().state()));

  // The session's one broadcast comes once its row is gone.
  ASSERT_TRUE(test().pages().wait_for("transcript:updated", updates_before + 1));
  EXPECT_EQ(db().get_transcript(started->id).value(), std::nullopt);
  EXPECT_TRUE(db().unfinished_streaming_transcript_ids().value().empty());
}

// A recording needs the data folder: without it the files would land in the working directory.
TEST_F(DictationCaptureTest,
       AnUnresolvedDataFolderRefusesTheDictationInsteadOfTheWorkingDirectory) {
  testing::UnresolvedDataFolder unresolved;

  ASSERT_TRUE(start::start_dictation_internal(app()));

  EXPECT_EQ(state::dictation_phase(test().state()), state::DictationPhase::Error);
  EXPECT_TRUE(unresolved.working_dir_entries().empty());
  EXPECT_EQ(db().get_last_transcript().value(), std::nullopt);
}

// The last segment cannot take its name at the stop: its audio is transcribed under its number, and
// what holds the name is left where it is and named on the row.
TEST_F(DictationCaptureTest, ALastSegmentThatCannotTakeItsNameIsTranscribedAllTheSame) {
  const auto folder = root_ / "History" / "RecordingSessions" / "s1";
  auto capture = capture::prepare_capture(app(), folder);
  ASSERT_TRUE(capture.recorder->start(app(), std::nullopt));
  auto transcription = capture.start_transcription(DictationSettings{}, "s1");
  ASSERT_TRUE(transcription) << transcription.error();
  fs::create_directory(folder / "segment-000000.wav");
  bed_.clock->advance(1s);
  ASSERT_TRUE(test().microphone().wait_for_delivered(RATE));

  auto [sender, receiver] = runtime::OneShot<std::string>::make();
  auto outcome = std::make_shared<runtime::OneShot<std::string>::Sender>(std::move(sender));
  ASSERT_TRUE(std::move(*capture.recorder)
                  .finish_in_background(
                      [outcome] { outcome->send("recorded"); },
                      [outcome](std::string message) { outcome->send("failed: " + message); }));
  ASSERT_EQ(receiver.recv(), "recorded");
  (void)std::move(**transcription).deliver_result(app(), DictationSettings{}, std::nullopt);

  const auto kept = db().get_transcript((*transcription)->transcript_id()).value();
  ASSERT_TRUE(kept);
  EXPECT_EQ(kept->status, "complete");
  EXPECT_EQ(kept->error,
            "Some audio of this recording could not be recovered and was kept in its folder: "
            "segment-000000.wav: Not a plain file");
  EXPECT_TRUE(fs::is_directory(folder / "segment-000000.wav"));
  EXPECT_EQ(kept->audio_path, "History/RecordingSessions/s1");
}

TEST_F(DictationCaptureTest, TenMinutesOfSilenceStopAndSaveTheDictationOnceWithoutUploads) {
  ASSERT_TRUE(start::start_dictation_internal(app()));
  const auto readiness_before = test().pages().events_named("dictation:readiness").size();

  bed_.clock->advance(600s);  // five silent 120 s segments
  ASSERT_TRUE(wait_for_readiness_while_recording_moves(readiness_before + 1));
  app().runtime().wait_idle_for_testing();

  int notices = 0;
  for (const auto& event : test().pages().events_named("dictation:readiness")) {
    notices += event.payload.value("message", "") == pipeline::INACTIVITY_NOTICE;
  }
  EXPECT_EQ(notices, 1);
  const auto saved = db().get_last_transcript().value();
  ASSERT_TRUE(saved);
  EXPECT_EQ(saved->status, "stopped_inactive");
  const auto parts = db().list_transcript_parts(saved->id).value();
  ASSERT_EQ(parts.size(), 5u);
  for (const auto& part : parts) EXPECT_EQ(part.status, "skipped_silence");
  EXPECT_TRUE(bed_.stub.requests("POST", "/v1/transcribe").empty());
  EXPECT_EQ(test().state().active_dictations.load(), 0u);
}

}  // namespace
}  // namespace tarnwick::dictation
