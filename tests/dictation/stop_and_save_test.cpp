/*
 * Tests stop_and_save_dictation and the silence auto-stop against a real history database. The
 * fixture creates one streaming transcript row and makes every fake capture report it, so each
 * test can read back that row's status, path and error. The cases are a paused recording kept as
 * stopped, a silence stop saved as inactive with a notice, and a recorder whose stop fails. They
 * also cover a database held by another program, which surfaces as the Error phase, a stop outside
 * a recording that does nothing, and a poisoned session lock that is reported.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "dictation/pipeline.h"
#include "dictation_harness.h"
#include "storage/db.h"
#include "support/db_files.h"
#include "support/held_database.h"

namespace tarnwick::dictation {
namespace {

using mode::DictationMode;
using mode::KeyState;
using testing::CaptureRecord;
using testing::state_payload;

// A dictation harness with a real history database, whose fake transcription sessions report a
// real "recording" row.
class StopAndSave : public ::testing::Test {
 protected:
  // The body runs after all members are built, so database_ already exists; the history must be in
  // use before the row is created in it.
  StopAndSave() {
    h_.test().use_history(database_);
    row_ = database_->create_streaming_transcript("session").value().id;
    h_.world([&](testing::DictationWorld& w) {
      // Copies the id by value, so the hook does not depend on the fixture's later state.
      w.prepare_next = [row = row_](CaptureRecord& r) { r.transcript_id = row; };
    });
  }

  // Starting and then pausing, with the pages cleared afterwards, means later event checks see
  // only what the stop sends.
  void start_paused() {
    ASSERT_EQ(h_.test().invoke("start_dictation"), nlohmann::json(nullptr));
    ASSERT_EQ(h_.test().invoke("toggle_pause_dictation"), nlohmann::json(nullptr));
    h_.test().pages().clear();
  }
  // The names of the events sent since the last clear, in order.
  std::vector<std::string> event_names() {
    std::vector<std::string> names;
    for (const auto& event : h_.test().pages().events()) names.push_back(event.name);
    return names;
  }
  // Reads the row fresh on each call, so it reflects whatever the stop wrote; it dereferences the
  // result, so it expects the row to exist.
  storage::models::TranscriptRecord row() { return *database_->get_transcript(row_).value(); }
  template <typename T>
  T capture(std::function<T(const CaptureRecord&)> look) {
    return h_.capture(0)->read<T>(std::move(look));
  }

  testing::DictationHarness h_;
  testing::DbFiles files_;
  // Opened from files_, which is declared just above and so built first; row_ stays 0 until the
  // constructor sets it.
  std::shared_ptr<storage::db::Database> database_ = files_.open();
  int64_t row_ = 0;
};

TEST_F(StopAndSave, KeepsAPausedRecordingAsAStoppedTranscript) {
  start_paused();

  EXPECT_EQ(h_.test().invoke("stop_and_save_dictation"), nlohmann::json(nullptr));

  const auto folder = std::filesystem::path(capture<std::string>([](auto& r) { return r.folder; }));
  const auto saved = row();
  EXPECT_EQ(saved.status, "stopped");
  // The stored path is relative: the fixed History/RecordingSessions prefix plus the last part of
  // the capture's folder.
  EXPECT_EQ(saved.audio_path, "History/RecordingSessions/" + folder.filename().string());
  EXPECT_TRUE(saved.audio_saved);
  EXPECT_DOUBLE_EQ(saved.duration_secs, 12.5);
  EXPECT_EQ(capture<int>([](auto& r) { return r.recorder_stops; }), 1);
  EXPECT_EQ(capture<int>([](auto& r) { return r.transcription_stop_and_saves; }), 1);
  // A save stops both parts; nothing may be cancelled.
  EXPECT_EQ(capture<int>([](auto& r) { return r.transcription_cancels + r.recorder_cancels; }), 0);
  // Exactly a state change and a history update, with no readiness notice, unlike the silence stop
  // below.
  EXPECT_EQ(event_names(), (std::vector<std::string>{"dictation:state", "transcript:updated"}));
  EXPECT_EQ(h_.states(), std::vector{state_payload("idle")});
  EXPECT_EQ(h_.world([](auto& w) { return w.companion_shows; }), 0);
}

TEST_F(StopAndSave, TheSilenceStopSavesAsInactiveAndShowsTheNotice) {
  ASSERT_EQ(h_.test().invoke("start_dictation"), nlohmann::json(nullptr));
  h_.test().pages().clear();

  // Not paused here; the auto-stop returns a result whose value marks success.
  ASSERT_TRUE(pipeline::auto_stop_for_silence(h_.app()).has_value());

  const auto saved = row();
  EXPECT_EQ(saved.status, "stopped_inactive");
  EXPECT_EQ(saved.error, "Stopped after 10 minutes without detected speech");
  EXPECT_EQ(event_names(), (std::vector<std::string>{"dictation:state", "transcript:updated",
                                                     "dictation:readiness"}));
  EXPECT_EQ(h_.test().pages().events_named("dictation:readiness").at(0).payload,
            (nlohmann::json{{"kind", "attention"},
                            {"message",
                             "Recording stopped after 10 minutes without speech. "
                             "Your audio is saved."}}));
  // The silence stop shows the companion once, where the manual save shows it zero times.
  EXPECT_EQ(h_.world([](auto& w) { return w.companion_shows; }), 1);
}

TEST_F(StopAndSave, ARecorderThatFailsToStopLeavesTheRowAndStillEndsIdle) {
  h_.world([&](testing::DictationWorld& w) {
    w.prepare_next = [row = row_](CaptureRecord& r) {
      r.transcript_id = row;
      // Makes the recorder's stop fail, so the row is never finalised and keeps its recording
      // status, while the phase still returns to idle.
      r.stopped = std::unexpected(std::string("device vanished"));
    };
  });
  start_paused();

  EXPECT_EQ(h_.test().invoke("stop_and_save_dictation"), nlohmann::json(nullptr));

  EXPECT_EQ(row().status, "recording");
  EXPECT_EQ(
      h_.test().logs().matching("failed to finalize stopped recording: device vanished").size(),
      1u);
  EXPECT_EQ(h_.states(), std::vector{state_payload("idle")});
  EXPECT_EQ(h_.phase(), state::DictationPhase::Idle);
}

// A save the history cannot take (another program held it past the whole wait) is not only
// logged: the user sees why through the Error phase, and the command answers it.
TEST_F(StopAndSave, ASaveTheHistoryCannotTakeIsShownAndAnswered) {
  start_paused();
  // Keeps the database file held by another holder for the rest of the test.
  const testing::DatabaseHeldElsewhere held(files_.path());
  // The callback answers false for every error it is given, so the save does not keep waiting for
  // the holder.
  database_->wait_while_in_use([](const storage::db::DbError&, int) { return false; });

  const auto answered = h_.test().invoke("stop_and_save_dictation");

  ASSERT_FALSE(answered.has_value());
  EXPECT_EQ(answered.error(), pipeline::STOPPED_NOT_SAVED_IN_USE);
  // The phase passes through idle before the error carrying the same message the command returns.
  EXPECT_EQ(h_.states(), (std::vector{state_payload("idle"),
                                      state_payload("error", pipeline::STOPPED_NOT_SAVED_IN_USE)}));
  EXPECT_EQ(h_.phase(), state::DictationPhase::Error);
}

TEST_F(StopAndSave, OutsideARecordingNothingHappens) {
  // Idle, then Transcribing: a stop whose recording never finishes.
  for (bool transcribing : {false, true}) {
    SCOPED_TRACE(transcribing);
    if (transcribing) {
      h_.world([](testing::DictationWorld& w) {
        // A capture that never finishes keeps the dictation in Transcribing after stop_dictation,
        // which is the second state under test.
        w.prepare_next = [](CaptureRecord& r) { r.finish = CaptureRecord::Finish::Never; };
      });
      ASSERT_EQ(h_.test().invoke("start_dictation"), nlohmann::json(nullptr));
      ASSERT_EQ(h_.test().invoke("stop_dictation"), nlohmann::json(nullptr));
    }
    h_.test().pages().clear();

    EXPECT_EQ(h_.test().invoke("stop_and_save_dictation"), nlohmann::json(nullptr));

    EXPECT_TRUE(h_.test().pages().events().empty());
    // The row keeps its recording status in both cases, so nothing was saved.
    EXPECT_EQ(row().status, "recording");
  }
}

TEST_F(StopAndSave, AnUnusableSessionLockIsReported) {
  // With the dictation lock poisoned, the command answers the lock error and sends no events.
  h_.test().state().dictation.poison_for_testing();

  EXPECT_EQ(h_.test().invoke("stop_and_save_dictation").error(),
            "poisoned lock: another task failed inside");
  EXPECT_TRUE(h_.test().pages().events().empty());
}

}  // namespace
}  // namespace tarnwick::dictation
