/*
 * Drives the dictation controller through DictationHarness: shortcut presses and releases, invoked
 * commands and direct session transitions. It then checks the broadcast "dictation:state"
 * payloads, the session's fields, the counters of the harness world, the logs and each fake
 * capture's CaptureRecord. The fixture's helpers go through h_.world to set what the next capture
 * does: the mode, a held microphone opening, or how the recording finishes. wait_for_capture waits
 * until the controller has made the capture before waiting on its record. The tests cover toggle
 * and push-to-talk flows, refusals, errors and their reset to Idle, a start racing a forced stop,
 * pause, and a poisoned session lock.
 */
#include <gtest/gtest.h>

#include "dictation/pipeline.h"
#include "dictation/start.h"
#include "dictation_harness.h"

namespace tarnwick::dictation {
namespace {

using mode::DictationMode;
using mode::KeyState;
using state::DictationEvent;
using state::DictationPhase;
using testing::CaptureRecord;
using testing::state_payload;

// Error payloads must carry these exact texts.
constexpr const char* MICROPHONE_REFUSED =
    "Microphone access is required. Allow TarnWick in System Settings, then try again.";
constexpr const char* STOP_FAILED = "Couldn't finish that recording. Try again.";

class DictationControllerTest : public ::testing::Test {
 protected:
  void use_mode(DictationMode dictation_mode) {
    h_.world([&](testing::DictationWorld& w) { w.settings.dictation_mode = dictation_mode; });
  }
  // Every capture made from now on holds its microphone opening until released.
  void hold_microphone_openings() {
    h_.world([](testing::DictationWorld& w) {
      // With start_released false, the capture's start waits until a test notes it true, which
      // holds the controller in Starting.
      w.prepare_next = [](CaptureRecord& r) { r.start_released = false; };
    });
  }
  void finish_recordings_with(CaptureRecord::Finish finish) {
    h_.world([&](testing::DictationWorld& w) {
      // Finish::Never leaves a stopped dictation in Transcribing, so the tests can act during that
      // phase.
      w.prepare_next = [finish](CaptureRecord& r) { r.finish = finish; };
    });
  }
  void wait_for_capture(std::size_t index, std::function<bool(const CaptureRecord&)> ready) {
    while (h_.capture_count() <= index) std::this_thread::yield();
    h_.capture(index)->wait_until(std::move(ready));
  }
  template <typename T>
  T read_capture(std::size_t index, std::function<T(const CaptureRecord&)> look) {
    return h_.capture(index)->read<T>(std::move(look));
  }
  std::expected<nlohmann::json, std::string> invoke(const std::string& command) {
    return h_.test().invoke(command);
  }

  testing::DictationHarness h_;
};

TEST_F(DictationControllerTest, TogglePressesGoListeningThenTranscribing) {
  // In toggle mode a press starts, and a later press stops.
  h_.shortcut(DictationMode::Toggle, KeyState::Pressed);
  ASSERT_TRUE(h_.wait_states(1));
  EXPECT_EQ(h_.states(), std::vector{state_payload("listening")});
  EXPECT_EQ(invoke("get_dictation_state"), nlohmann::json("listening"));

  // The release between the presses changes nothing: only two states are ever broadcast.
  h_.shortcut(DictationMode::Toggle, KeyState::Released);
  h_.shortcut(DictationMode::Toggle, KeyState::Pressed);
  ASSERT_TRUE(h_.wait_states(2));
  // Settles the harness before comparing the whole list of states.
  h_.settle();
  EXPECT_EQ(h_.states(), (std::vector{state_payload("listening"), state_payload("transcribing")}));
  EXPECT_EQ(invoke("get_dictation_state"), nlohmann::json("transcribing"));
  // The recording went to the pipeline with the paste target captured at the start.
  EXPECT_TRUE(read_capture<bool>(
      0, [](auto& r) { return r.transcription_delivered && r.delivered_with_sink; }));
  // A normal stop cancels neither the transcription nor the recorder.
  EXPECT_EQ(
      read_capture<int>(0, [](auto& r) { return r.transcription_cancels + r.recorder_cancels; }),
      0);
}

TEST_F(DictationControllerTest, StartUsesTheSettingsSnapshotAndAnnouncesReadiness) {
  h_.world([](testing::DictationWorld& w) {
    // These settings go into the snapshot the start reads: the device reaches the capture, and the
    // bar setting reaches the companion update.
    w.settings.input_device = "USB Microphone";
    w.settings.show_dictation_bar = true;
  });
  ASSERT_EQ(invoke("start_dictation"), nlohmann::json(nullptr));
  EXPECT_EQ(read_capture<std::optional<std::string>>(0, [](auto& r) { return r.input_device; }),
            "USB Microphone");
  const auto folder =
      std::filesystem::path(read_capture<std::string>(0, [](auto& r) { return r.folder; }));
  EXPECT_EQ(folder.parent_path().filename(), "RecordingSessions");
  // 36 characters is a UUID's text form with its hyphens.
  EXPECT_EQ(folder.filename().string().size(), 36u);  // a UUID
  h_.world([](testing::DictationWorld& w) {
    EXPECT_EQ(w.companion_updates_showing_bar, std::vector{true});
    EXPECT_EQ(w.readiness_emits, 2);  // once past the gate, once at Listening
    EXPECT_EQ(w.review_panel_hides, 1);
    // The focus is read as the user left it: hiding the panel moves the keyboard elsewhere.
    EXPECT_EQ(w.review_panel_hides_at_capture, 0);
    return 0;
  });
  // One start raises the session's generation from 0 to 1.
  EXPECT_EQ(h_.session([](auto& s) { return s.generation(); }), 1u);
}

TEST_F(DictationControllerTest, ToggleCommandIsRefusedInPushToTalkMode) {
  use_mode(DictationMode::PushToTalk);
  // Mode is read at each invocation: after switching to Toggle, two calls go Listening and then
  // Transcribing.
  EXPECT_EQ(invoke("toggle_dictation"),
            std::unexpected(std::string("Dictation toggle is not available in push-to-talk mode")));
  use_mode(DictationMode::Toggle);
  EXPECT_EQ(invoke("toggle_dictation"), nlohmann::json(nullptr));
  EXPECT_EQ(h_.phase(), DictationPhase::Listening);
  EXPECT_EQ(invoke("toggle_dictation"), nlohmann::json(nullptr));
  EXPECT_EQ(h_.phase(), DictationPhase::Transcribing);
}

class PushToTalkHoldTest : public DictationControllerTest,
                           public ::testing::WithParamInterface<int> {};

TEST_P(PushToTalkHoldTest, ShortHoldDiscardsAndLongHoldStops) {
  const int hold_ms = GetParam();
  // 200 ms is the boundary: 150 and 199 discard, while 200 and 900 stop and transcribe.
  const bool discards = hold_ms < 200;
  use_mode(DictationMode::PushToTalk);
  h_.shortcut(DictationMode::PushToTalk, KeyState::Pressed);
  ASSERT_TRUE(h_.wait_states(1));
  // The hold is measured on the harness clock between press and release.
  h_.clock().advance(std::chrono::milliseconds(hold_ms));
  h_.shortcut(DictationMode::PushToTalk, KeyState::Released);
  ASSERT_TRUE(h_.wait_states(2));
  h_.settle();

  // A discard broadcasts idle, cancels recorder and transcription once, and hides the companion
  // once. A stop does none of these.
  EXPECT_EQ(h_.states()[1], state_payload(discards ? "idle" : "transcribing"));
  EXPECT_EQ(read_capture<int>(0, [](auto& r) { return r.recorder_cancels; }), discards ? 1 : 0);
  EXPECT_EQ(read_capture<int>(0, [](auto& r) { return r.transcription_cancels; }),
            discards ? 1 : 0);
  EXPECT_EQ(h_.world([](testing::DictationWorld& w) { return w.companion_hides; }),
            discards ? 1 : 0);
  EXPECT_FALSE(
      h_.session([](auto& s) { return s.ptt_pressed_at || s.pending_ptt_release_ms || s.sink; }));
}

// Values on both sides of the 200 ms boundary, and the boundary itself.
INSTANTIATE_TEST_SUITE_P(Holds, PushToTalkHoldTest, ::testing::Values(150, 199, 200, 900));

TEST_F(DictationControllerTest, PushToTalkReleaseDuringStartIsAppliedRightAfterListening) {
  use_mode(DictationMode::PushToTalk);
  hold_microphone_openings();
  h_.shortcut(DictationMode::PushToTalk, KeyState::Pressed);
  wait_for_capture(0, [](auto& r) { return r.start_entered; });
  // A repeated press while starting makes no second capture, as the capture count checks below.
  h_.shortcut(DictationMode::PushToTalk, KeyState::Pressed);  // key repeat
  h_.clock().advance(std::chrono::milliseconds(150));
  h_.shortcut(DictationMode::PushToTalk, KeyState::Released);
  // A release that comes while the microphone is still opening is kept as a hold of 150 ms.
  EXPECT_EQ(h_.session([](auto& s) { return s.pending_ptt_release_ms; }), 150u);

  // Once the opening is released, the session reaches Listening, and the pending 150 ms release is
  // applied: below 200 ms, so it discards to idle.
  h_.capture(0)->note([](CaptureRecord& r) { r.start_released = true; });
  ASSERT_TRUE(h_.wait_states(2));
  h_.settle();
  EXPECT_EQ(h_.states(), (std::vector{state_payload("listening"), state_payload("idle")}));
  EXPECT_EQ(h_.capture_count(), 1u);
  EXPECT_EQ(read_capture<int>(0, [](auto& r) { return r.recorder_cancels; }), 1);
}

TEST_F(DictationControllerTest, PushToTalkPressRefusedByReadinessDoesNotBlockTheNextPress) {
  use_mode(DictationMode::PushToTalk);
  h_.world([](testing::DictationWorld& w) {
    // An attention readiness refuses the press and shows its message once.
    w.readiness = readiness::DictationReadiness::attention("Sign in to dictate");
  });
  h_.shortcut(DictationMode::PushToTalk, KeyState::Pressed);
  h_.settle();
  EXPECT_EQ(h_.world([](testing::DictationWorld& w) { return w.attention_shown.size(); }), 1u);
  // The refused press records no press time, so a later press is not treated as a repeat.
  EXPECT_FALSE(h_.session([](auto& s) { return s.ptt_pressed_at.has_value(); }));
  EXPECT_EQ(h_.capture_count(), 0u);

  // Default readiness lets the next press through to Listening.
  h_.world([](testing::DictationWorld& w) { w.readiness = {}; });
  h_.shortcut(DictationMode::PushToTalk, KeyState::Pressed);
  ASSERT_TRUE(h_.wait_states(1));
  EXPECT_EQ(h_.states(), std::vector{state_payload("listening")});
}

TEST_F(DictationControllerTest, StartWhileTranscribingIsRefusedAfterClearingThePendingReview) {
  finish_recordings_with(CaptureRecord::Finish::Never);
  ASSERT_EQ(invoke("start_dictation"), nlohmann::json(nullptr));
  ASSERT_EQ(invoke("stop_dictation"), nlohmann::json(nullptr));
  // Puts a review with id 42 in place while the first dictation is still transcribing.
  if (auto pending = h_.test().state().pending_review.lock())
    **pending = tarnwick::dictation::PendingReview{42, {}};

  // The refused start still clears the pending review and hides the panel a second time, the first
  // being the first start. It leaves the phase and generation as they were.
  EXPECT_EQ(invoke("start_dictation"),
            std::unexpected(std::string("Invalid phase transition from Transcribing")));
  EXPECT_FALSE(h_.test().state().pending_review.lock().value()->has_value());
  EXPECT_EQ(h_.world([](testing::DictationWorld& w) { return w.review_panel_hides; }), 2);
  EXPECT_EQ(h_.phase(), DictationPhase::Transcribing);
  EXPECT_EQ(h_.session([](auto& s) { return s.generation(); }), 1u);
}

TEST_F(DictationControllerTest, ToggleShortcutDuringTranscribingOnlyWarns) {
  finish_recordings_with(CaptureRecord::Finish::Never);
  ASSERT_EQ(invoke("start_dictation"), nlohmann::json(nullptr));
  ASSERT_EQ(invoke("stop_dictation"), nlohmann::json(nullptr));
  // A toggle press in Transcribing only logs: no capture and no state are added.
  h_.shortcut(DictationMode::Toggle, KeyState::Pressed);
  h_.settle();
  EXPECT_EQ(h_.test()
                .logs()
                .matching("toggle shortcut ignored: phase Transcribing can neither start nor stop")
                .size(),
            1u);
  EXPECT_EQ(h_.capture_count(), 1u);
  EXPECT_EQ(h_.states().size(), 2u);
}

TEST_F(DictationControllerTest, RefusedMicrophoneShowsTheErrorForTwoSeconds) {
  // A refused microphone gives the error at once, records it as last_error, keeps no sink and
  // makes no capture.
  h_.world([](testing::DictationWorld& w) { w.microphone_allowed = false; });
  ASSERT_EQ(invoke("start_dictation"), nlohmann::json(nullptr));
  EXPECT_EQ(h_.states(), std::vector{state_payload("error", MICROPHONE_REFUSED)});
  EXPECT_EQ(h_.session([](auto& s) { return s.last_error; }), MICROPHONE_REFUSED);
  EXPECT_FALSE(h_.session([](auto& s) { return s.sink.has_value(); }));
  EXPECT_EQ(h_.capture_count(), 0u);

  // After the error delay the session returns to Idle and hides the companion once.
  h_.pass_error_delay();
  ASSERT_TRUE(h_.wait_states(2));
  EXPECT_EQ(h_.states()[1], state_payload("idle"));
  EXPECT_EQ(h_.phase(), DictationPhase::Idle);
  EXPECT_EQ(h_.world([](testing::DictationWorld& w) { return w.companion_hides; }), 1);
}

TEST_F(DictationControllerTest, ErrorResetLeavesANewerDictationAlone) {
  h_.world([](testing::DictationWorld& w) { w.microphone_allowed = false; });
  ASSERT_EQ(invoke("start_dictation"), nlohmann::json(nullptr));
  h_.world([](testing::DictationWorld& w) { w.microphone_allowed = true; });
  // A second start succeeds before the first one's error delay has passed.
  ASSERT_EQ(invoke("start_dictation"), nlohmann::json(nullptr));

  // The first error's reset finds a newer dictation and leaves it Listening, with the companion
  // shown.
  h_.pass_error_delay();
  h_.settle();
  EXPECT_EQ(h_.states(),
            (std::vector{state_payload("error", MICROPHONE_REFUSED), state_payload("listening")}));
  EXPECT_EQ(h_.phase(), DictationPhase::Listening);
  EXPECT_EQ(h_.world([](testing::DictationWorld& w) { return w.companion_hides; }), 0);
}

TEST_F(DictationControllerTest, ErrorResetKeepsToTheDictationThatFailed) {
  // A dictation that starts while the error is being announced must not inherit its reset.
  h_.app().events().listen("dictation:state", [this](const shell::Event& event) {
    if (event.payload["state"] != "error") return;
    auto guard = h_.test().state().dictation.lock();
    (*guard)->transition(DictationEvent::ForceReset);
    (*guard)->transition(DictationEvent::Start);
    (*guard)->transition(DictationEvent::Started);
  });
  // The error belongs to the generation current before the listener's restart.
  pipeline::handle_error(h_.app(), "Transcription stopped unexpectedly",
                         pipeline::current_generation(h_.app()));
  h_.pass_error_delay();
  h_.settle();
  EXPECT_EQ(h_.states(), std::vector{state_payload("error", "Transcription stopped unexpectedly")});
  EXPECT_EQ(h_.phase(), DictationPhase::Listening);
}

TEST_F(DictationControllerTest, AnEarlierDictationsErrorLeavesTheNewerOneAlone) {
  // Taken before Start, which raises the generation, so it names an earlier dictation.
  const uint64_t earlier = pipeline::current_generation(h_.app());
  {
    auto guard = h_.test().state().dictation.lock();
    (*guard)->transition(DictationEvent::Start);
    (*guard)->transition(DictationEvent::Started);
  }
  // Shown at once when it applies: nothing to wait for.
  pipeline::handle_error(h_.app(), "Transcription stopped unexpectedly", earlier);
  EXPECT_TRUE(h_.states().empty());
  EXPECT_EQ(h_.phase(), DictationPhase::Listening);
  EXPECT_EQ((*h_.test().state().dictation.lock())->last_error, std::nullopt);
}

TEST_F(DictationControllerTest, RecorderThatCannotOpenShowsTheMicrophoneError) {
  h_.world([](testing::DictationWorld& w) {
    w.prepare_next = [](CaptureRecord& r) {
      // The log keeps the recorder's own text, while the page gets the general microphone message.
      r.start_failure = "Couldn't reach the microphone within 3s.";
    };
  });
  ASSERT_EQ(invoke("start_dictation"), nlohmann::json(nullptr));
  EXPECT_EQ(h_.states(),
            std::vector{state_payload("error", "Couldn't reach the microphone. Try again.")});
  EXPECT_EQ(h_.test()
                .logs()
                .matching("microphone failed to start: Couldn't reach the microphone within 3s.")
                .size(),
            1u);
}

TEST_F(DictationControllerTest, TranscriptionThatCannotStartShowsWhyThroughTheErrorPhase) {
  h_.world([](testing::DictationWorld& w) {
    w.prepare_next = [](CaptureRecord& r) {
      // The log keeps the raw database text, the page shows HISTORY_UNAVAILABLE, and the recorder
      // already opened is cancelled.
      r.transcription_start_failure = "database error: database disk image is malformed";
    };
  });
  ASSERT_EQ(invoke("start_dictation"), nlohmann::json(nullptr));
  EXPECT_EQ(h_.states(), std::vector{state_payload("error", readiness::HISTORY_UNAVAILABLE)});
  EXPECT_EQ(read_capture<int>(0, [](auto& r) { return r.recorder_cancels; }), 1);
  EXPECT_EQ(h_.test()
                .logs()
                .matching("dictation refused: database error: database disk image is malformed")
                .size(),
            1u);

  h_.pass_error_delay();
  ASSERT_TRUE(h_.wait_states(2));
  EXPECT_EQ(h_.phase(), DictationPhase::Idle);
}

TEST_F(DictationControllerTest, ForceStopAndNewStartWhileTheMicrophoneOpensDoNotMixTheStarts) {
  hold_microphone_openings();
  start::spawn_dictation_start(h_.app(), "first");
  wait_for_capture(0, [](auto& r) { return r.start_entered; });
  // Forced while the first start is still opening the microphone.
  pipeline::force_stop_dictation(h_.app());
  start::spawn_dictation_start(h_.app(), "second");
  wait_for_capture(1, [](auto& r) { return r.start_entered; });

  // The first start finishes opening while the second is in Starting: it must see it lost, and
  // make no row for a dictation that no longer runs.
  h_.capture(0)->note([](CaptureRecord& r) { r.start_released = true; });
  // The losing start cancels its recorder and leaves the session in the second one's Starting.
  h_.capture(0)->wait_until([](auto& r) { return r.recorder_cancels == 1; });
  EXPECT_EQ(h_.phase(), DictationPhase::Starting);

  h_.capture(1)->note([](CaptureRecord& r) { r.start_released = true; });
  ASSERT_TRUE(h_.wait_states(2));
  h_.settle();
  // Idle comes from the forced stop and listening from the second start, whose recorder and
  // streaming session stay attached under generation 2.
  EXPECT_EQ(h_.states(), (std::vector{state_payload("idle"), state_payload("listening")}));
  EXPECT_EQ(
      read_capture<int>(1, [](auto& r) { return r.recorder_cancels + r.transcription_cancels; }),
      0);
  EXPECT_TRUE(h_.session([](auto& s) { return s.recorder && s.streaming; }));
  EXPECT_EQ(h_.session([](auto& s) { return s.generation(); }), 2u);
}

TEST_F(DictationControllerTest, StopThatCannotFinishTheRecordingEndsInError) {
  // A fresh harness per case resets the capture index and the state list.
  for (auto finish : {CaptureRecord::Finish::NoThread, CaptureRecord::Finish::Failed}) {
    SCOPED_TRACE(static_cast<int>(finish));
    testing::DictationHarness h;
    h.world([&](testing::DictationWorld& w) {
      w.prepare_next = [finish](CaptureRecord& r) { r.finish = finish; };
    });
    ASSERT_EQ(h.test().invoke("start_dictation"), nlohmann::json(nullptr));
    ASSERT_EQ(h.test().invoke("stop_dictation"), nlohmann::json(nullptr));
    // Listening, then transcribing, then the stop error, with the transcription cancelled once.
    EXPECT_EQ(h.states(), (std::vector{state_payload("listening"), state_payload("transcribing"),
                                       state_payload("error", STOP_FAILED)}));
    // Nothing of the dictation is left waiting for a pipeline that never comes.
    EXPECT_EQ(h.capture(0)->read<int>([](auto& r) { return r.transcription_cancels; }), 1);
    h.pass_error_delay();
    // The fourth state is the reset to Idle after the error delay.
    ASSERT_TRUE(h.wait_states(4));
    EXPECT_EQ(h.phase(), DictationPhase::Idle);
  }
}

TEST_F(DictationControllerTest, PipelineFailureIsShownThroughTheErrorPhase) {
  constexpr const char* NO_SPEECH =
      "No speech was detected. Your recording is saved and can be transcribed anyway from "
      "Transcripts.";
  h_.world([&](testing::DictationWorld& w) {
    w.prepare_next = [&](CaptureRecord& r) {
      r.delivery = std::unexpected(std::string(NO_SPEECH));
    };
  });
  ASSERT_EQ(invoke("start_dictation"), nlohmann::json(nullptr));
  ASSERT_EQ(invoke("stop_dictation"), nlohmann::json(nullptr));
  // The pipeline's failure comes third, after listening and transcribing, and its text is shown as
  // it is.
  ASSERT_TRUE(h_.wait_states(3));
  EXPECT_EQ(h_.states()[2], state_payload("error", NO_SPEECH));
  EXPECT_EQ(h_.test()
                .logs()
                .matching(std::string("streaming dictation pipeline failed: ") + NO_SPEECH)
                .size(),
            1u);
  // After the delay, a fourth state ends the error.
  h_.pass_error_delay();
  ASSERT_TRUE(h_.wait_states(4));
  h_.settle();
}

TEST_F(DictationControllerTest, PauseTogglesAndStopResumesTheRecorderFirst) {
  ASSERT_EQ(invoke("start_dictation"), nlohmann::json(nullptr));
  // Three toggles give paused, listening and paused.
  for (int i = 0; i < 3; ++i) ASSERT_EQ(invoke("toggle_pause_dictation"), nlohmann::json(nullptr));
  ASSERT_EQ(invoke("stop_dictation"), nlohmann::json(nullptr));
  h_.settle();
  EXPECT_EQ(h_.states(), (std::vector{state_payload("listening"), state_payload("paused"),
                                      state_payload("listening"), state_payload("paused"),
                                      state_payload("transcribing")}));
  // The last false is the stop resuming the recorder before it finishes.
  EXPECT_EQ(read_capture<std::vector<bool>>(0, [](auto& r) { return r.paused_writes; }),
            (std::vector{true, false, true, false}));
  // After the stop, a pause toggle adds no state.
  EXPECT_EQ(invoke("toggle_pause_dictation"), nlohmann::json(nullptr));
  EXPECT_EQ(h_.states().size(), 5u);
}

TEST_F(DictationControllerTest, StopWithNothingToStop) {
  // Stop in Idle only logs.
  EXPECT_EQ(invoke("stop_dictation"), nlohmann::json(nullptr));
  EXPECT_TRUE(h_.states().empty());
  EXPECT_EQ(h_.test().logs().matching("stop ignored: phase Idle cannot stop").size(), 1u);

  // A recording phase without a recorder goes back to Idle; the pages never see Transcribing.
  h_.session([](auto& s) {
    // Moves the session into Listening directly, with no recorder attached.
    s.transition(DictationEvent::Start);
    return s.transition(DictationEvent::Started);
  });
  EXPECT_EQ(invoke("stop_dictation"), nlohmann::json(nullptr));
  // Only idle is broadcast: the stop resets instead of going through Transcribing.
  EXPECT_EQ(h_.states(), std::vector{state_payload("idle")});
  EXPECT_EQ(h_.phase(), DictationPhase::Idle);
  EXPECT_EQ(h_.test()
                .logs()
                .matching("stop found no recorder attached to the session; resetting to idle")
                .size(),
            1u);
}

TEST_F(DictationControllerTest, RecordingWithoutTranscriptionSessionEndsInError) {
  // The record is shared by the test and the fake recorder. No streaming session is attached, so
  // the stop has nothing to hand the audio to.
  auto record = std::make_shared<CaptureRecord>();
  h_.session([&](auto& s) {
    s.transition(DictationEvent::Start);
    s.transition(DictationEvent::Started);
    s.recorder = std::make_unique<testing::FakeRecorder>(record);
    return 0;
  });
  ASSERT_EQ(invoke("stop_dictation"), nlohmann::json(nullptr));
  ASSERT_TRUE(h_.wait_states(2));
  EXPECT_EQ(h_.states()[1],
            state_payload("error", "The transcription session stopped unexpectedly."));
  h_.pass_error_delay();
  ASSERT_TRUE(h_.wait_states(3));
  h_.settle();
}

TEST_F(DictationControllerTest, PushToTalkReleaseAfterAStopAnnouncesNothing) {
  use_mode(DictationMode::PushToTalk);
  finish_recordings_with(CaptureRecord::Finish::Never);
  h_.shortcut(DictationMode::PushToTalk, KeyState::Pressed);
  ASSERT_TRUE(h_.wait_states(1));
  ASSERT_EQ(invoke("stop_dictation"), nlohmann::json(nullptr));
  // The release comes 50 ms after an explicit stop. The direct apply with 50 ms, which would be a
  // discard while still recording, changes nothing now.
  h_.clock().advance(std::chrono::milliseconds(50));
  h_.shortcut(DictationMode::PushToTalk, KeyState::Released);
  controller::apply_push_to_talk_release(h_.app(), 50);
  EXPECT_EQ(h_.states(), (std::vector{state_payload("listening"), state_payload("transcribing")}));
  EXPECT_EQ(h_.phase(), DictationPhase::Transcribing);
  EXPECT_EQ(read_capture<int>(0, [](auto& r) { return r.recorder_cancels; }), 0);
}

TEST_F(DictationControllerTest, FailingShortcutHandlerForcesTheDictationBackToIdle) {
  ASSERT_EQ(invoke("start_dictation"), nlohmann::json(nullptr));
  // With settings_throw set, the shortcut handler fails while reading its settings.
  h_.world([](testing::DictationWorld& w) { w.settings_throw = true; });
  h_.shortcut(DictationMode::Toggle, KeyState::Pressed);
  // The failure forces Idle and drops the recorder and streaming session.
  EXPECT_EQ(h_.states(), (std::vector{state_payload("listening"), state_payload("idle")}));
  EXPECT_EQ(h_.phase(), DictationPhase::Idle);
  EXPECT_FALSE(h_.session([](auto& s) { return s.recorder || s.streaming; }));
  EXPECT_EQ(
      h_.test().logs().matching("toggle shortcut handler panicked — resetting dictation").size(),
      1u);
}

TEST_F(DictationControllerTest, CommandsFailOnAnUnusableSessionLock) {
  // A poisoned lock fails the three changing commands with the same message.
  h_.test().state().dictation.poison_for_testing();
  const auto poisoned = std::unexpected(std::string("poisoned lock: another task failed inside"));
  EXPECT_EQ(invoke("start_dictation"), poisoned);
  EXPECT_EQ(invoke("stop_dictation"), poisoned);
  EXPECT_EQ(invoke("toggle_pause_dictation"), poisoned);
  // Reading the state still answers, with "idle".
  EXPECT_EQ(invoke("get_dictation_state"), nlohmann::json("idle"));
}

}  // namespace
}  // namespace tarnwick::dictation
