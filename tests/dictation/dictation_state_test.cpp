/*
 * Checks the dictation phase machine: each event from each of the nine phases, reached by real
 * event sequences through session_in, against a table of target, unchanged or refused outcomes.
 * Further tests cover what a transition does to a session's captured context: recorder, streaming
 * transcription, sink, push-to-talk timing and last error. Fakes count their cancels in a shared
 * CaptureRecord for this. The last tests check error and wire texts, the state broadcast payload,
 * and the state command's answer of idle when the session lock is poisoned.
 */
#include <gtest/gtest.h>

#include <array>
#include <variant>

#include "dictation/state.h"
#include "dictation_fakes.h"
#include "support/test_app.h"

namespace tarnwick::dictation::state {
namespace {

using enum DictationPhase;
using E = DictationEvent;
using testing::CaptureRecord;

// Order matters: transition table rows index their columns by this order, and ErrorTexts compares
// wire names in it.
constexpr std::array<DictationPhase, 9> ALL_PHASES = {
    Idle, Starting, Listening, Paused, Transcribing, Cleaning, Pasting, Pasted, Error};

// A session brought to `phase` the way a dictation gets there.
DictationSession session_in(DictationPhase phase) {
  // Each phase is reached through events only, and every step must apply and end in the requested
  // phase, so a table row cannot silently start from the wrong phase.
  std::vector<E> path;
  switch (phase) {
    case Idle:
      break;
    case Starting:
      path = {E::Start};
      break;
    case Listening:
      path = {E::Start, E::Started};
      break;
    case Paused:
      path = {E::Start, E::Started, E::Pause};
      break;
    case Transcribing:
      path = {E::Start, E::Started, E::Stop};
      break;
    case Cleaning:
      path = {E::Start, E::Started, E::Stop, E::Cleaning};
      break;
    case Pasting:
      // Pasting is reached straight from Transcribing, skipping Cleaning, which the table allows.
      path = {E::Start, E::Started, E::Stop, E::Pasting};
      break;
    case Pasted:
      path = {E::Start, E::Started, E::Stop, E::Pasting, E::Pasted};
      break;
    case Error:
      // Error is reached from Idle by Fail alone, since Fail applies from every phase.
      path = {E::Fail};
      break;
  }
  DictationSession session;
  for (auto event : path) EXPECT_EQ(session.transition(event), TransitionOutcome::Applied);
  EXPECT_EQ(session.phase(), phase);
  return session;
}

// Same marks an event that leaves the phase where it is with AlreadyThere, Refused marks an
// Invalid one, and a phase value means Applied with that phase as the result.
struct Same {};
struct Refused {};
using Expected = std::variant<DictationPhase, Same, Refused>;

TEST(DictationSessionTest, TransitionTable) {
  const Refused x;
  const Same same;
  struct Row {
    E event;
    std::array<Expected, 9> from;  // in the order of ALL_PHASES
  };
  // Start applies from Idle, Pasted and Error and is refused in any phase of a running dictation.
  // Fail and both resets apply from every phase, including the one they lead to.
  const Row rows[] = {
      {E::Start, {Starting, x, x, x, x, x, x, Starting, Starting}},
      {E::Started, {x, Listening, x, x, x, x, x, x, x}},
      {E::StartAborted, {x, Idle, x, x, x, x, x, x, x}},
      {E::Stop, {x, Transcribing, Transcribing, Transcribing, x, x, x, x, x}},
      {E::StopAndSave, {x, x, Idle, Idle, x, x, x, x, x}},
      {E::Cancel, {x, x, Idle, Idle, x, x, x, x, x}},
      {E::Pause, {x, x, Paused, x, x, x, x, x, x}},
      {E::Resume, {x, x, x, Listening, x, x, x, x, x}},
      {E::Cleaning, {x, x, x, x, Cleaning, same, x, x, x}},
      {E::Pasting, {x, x, x, x, Pasting, Pasting, same, x, x}},
      {E::Pasted, {x, x, x, x, x, x, Pasted, x, x}},
      {E::Fail, {Error, Error, Error, Error, Error, Error, Error, Error, Error}},
      {E::Reset, {Idle, Idle, Idle, Idle, Idle, Idle, Idle, Idle, Idle}},
      {E::ForceReset, {Idle, Idle, Idle, Idle, Idle, Idle, Idle, Idle, Idle}},
  };
  for (const auto& row : rows) {
    for (std::size_t i = 0; i < ALL_PHASES.size(); ++i) {
      const auto from = ALL_PHASES[i];
      SCOPED_TRACE(::testing::Message()
                   << "event " << static_cast<int>(row.event) << " from " << display_name(from));
      auto session = session_in(from);
      // The generation is sampled so a refused or repeated event can be shown not to change it.
      const auto generation = session.generation();
      const auto outcome = session.transition(row.event);
      if (const auto* to = std::get_if<DictationPhase>(&row.from[i])) {
        EXPECT_EQ(outcome, TransitionOutcome::Applied);
        EXPECT_EQ(session.phase(), *to);
      } else {
        EXPECT_EQ(outcome, std::holds_alternative<Same>(row.from[i])
                               ? TransitionOutcome::AlreadyThere
                               : TransitionOutcome::Invalid);
        EXPECT_EQ(session.phase(), from);
        EXPECT_EQ(session.generation(), generation);
      }
    }
  }
}

// From Error, Start applies, sets the generation to 1 and clears last_error. A second Start while
// Listening is refused and leaves the count at 1.
TEST(DictationSessionTest, StartCountsDictationsAndForgetsTheLastError) {
  auto session = session_in(Error);
  session.last_error = "Couldn't reach the microphone. Try again.";
  EXPECT_EQ(session.transition(E::Start), TransitionOutcome::Applied);
  EXPECT_EQ(session.generation(), 1u);
  EXPECT_FALSE(session.last_error);
  session.transition(E::Started);
  EXPECT_EQ(session.transition(E::Start), TransitionOutcome::Invalid);
  EXPECT_EQ(session.generation(), 1u);
}

// Holds a session with everything a running dictation captures.
struct CapturedSession {
  // Shared with both fakes, so the test can still read their cancel counts after the session owns
  // them.
  std::shared_ptr<CaptureRecord> record = std::make_shared<CaptureRecord>();
  DictationSession session;

  // Every capture field and last_error is filled, so what a transition clears is visible field by
  // field.
  explicit CapturedSession(DictationPhase phase) : session(session_in(phase)) {
    session.recorder = std::make_unique<testing::FakeRecorder>(record);
    session.streaming = std::make_unique<testing::FakeTranscription>(record);
    session.sink = text::focus::DictationSink{};
    session.ptt_pressed_at = runtime::Clock::Instant{};
    session.pending_ptt_release_ms = 120;
    session.last_error = "earlier failure";
  }
  // Cleared means streaming, sink and both push-to-talk fields are empty and the transcription was
  // cancelled exactly once. The recorder is checked separately because some events keep it.
  bool context_cleared() const {
    return !session.streaming && !session.sink && !session.ptt_pressed_at &&
           !session.pending_ptt_release_ms &&
           record->read<int>([](const CaptureRecord& r) { return r.transcription_cancels; }) == 1;
  }
};

TEST(DictationSessionTest, AbortAndCancelForgetTheCaptureButNotTheRecorder) {
  struct Case {
    DictationPhase from;
    E event;
    bool keeps_last_error;
  };
  // StartAborted keeps the last error while Cancel and StopAndSave drop it. All three keep the
  // recorder, cancel the transcription once and clear the rest of the capture.
  for (const auto& c : {Case{Starting, E::StartAborted, true}, Case{Listening, E::Cancel, false},
                        Case{Paused, E::StopAndSave, false}}) {
    SCOPED_TRACE(display_name(c.from));
    CapturedSession captured(c.from);
    EXPECT_EQ(captured.session.transition(c.event), TransitionOutcome::Applied);
    EXPECT_TRUE(captured.context_cleared());
    EXPECT_EQ(captured.session.last_error.has_value(), c.keeps_last_error);
    EXPECT_TRUE(captured.session.recorder);
  }
}

// Reset also drops the recorder without cancelling it and clears last_error, logging one warning
// under the state module's target.
TEST(DictationSessionTest, ResetReleasesALiveRecorderWithOneWarning) {
  testing::LogCapture logs;
  CapturedSession captured(Listening);
  EXPECT_EQ(captured.session.transition(E::Reset), TransitionOutcome::Applied);
  EXPECT_TRUE(captured.context_cleared());
  EXPECT_FALSE(captured.session.recorder);
  EXPECT_FALSE(captured.session.last_error);
  // Dropped, not cancelled: cancelling would delete a recording someone may still want.
  EXPECT_EQ(captured.record->read<int>([](const CaptureRecord& r) { return r.recorder_cancels; }),
            0);
  const auto warnings =
      logs.matching("dictation reset while the recorder was still live; capture stream released");
  ASSERT_EQ(warnings.size(), 1u);
  EXPECT_EQ(warnings[0].target, "tarnwick_lib::commands::dictation::state");

  // A ForceReset from Idle, with no recorder held, must add no second warning.
  DictationSession idle;
  EXPECT_EQ(idle.transition(E::ForceReset), TransitionOutcome::Applied);
  EXPECT_EQ(logs.matching("recorder was still live").size(), 1u);
}

TEST(DictationSessionTest, InvalidEventsChangeNothing) {
  CapturedSession captured(Transcribing);
  // Cancel is refused in Transcribing, and the captured streaming, sink and last error all survive
  // it.
  EXPECT_EQ(captured.session.transition(E::Cancel), TransitionOutcome::Invalid);
  EXPECT_TRUE(captured.session.streaming);
  EXPECT_TRUE(captured.session.sink);
  EXPECT_TRUE(captured.session.last_error);
}

TEST(DictationSessionTest, ErrorTexts) {
  EXPECT_EQ(DictationError::push_to_talk_toggle().display(),
            "Dictation toggle is not available in push-to-talk mode");
  EXPECT_EQ(DictationError::invalid_transition(Transcribing).display(),
            "Invalid phase transition from Transcribing");
  // Wire names are the lowercase names sent in state broadcasts, listed in ALL_PHASES order.
  std::vector<std::string_view> wire;
  for (auto phase : ALL_PHASES) wire.push_back(wire_name(phase));
  EXPECT_EQ(wire, (std::vector<std::string_view>{"idle", "starting", "listening", "paused",
                                                 "transcribing", "cleaning", "pasting", "pasted",
                                                 "error"}));
}

TEST(DictationStateEventsTest, BroadcastAlwaysCarriesStateAndMessage) {
  testing::TestApp test;
  emit_state(test.app(), Listening);
  // The message key is present as null when no message is given, so the pages can rely on both
  // keys.
  emit_state(test.app(), Error, "Couldn't reach the microphone. Try again.");
  const auto sent = test.pages().events_named("dictation:state");
  ASSERT_EQ(sent.size(), 2u);
  EXPECT_EQ(sent[0].payload, (nlohmann::json{{"state", "listening"}, {"message", nullptr}}));
  EXPECT_EQ(sent[1].payload,
            (nlohmann::json{{"state", "error"},
                            {"message", "Couldn't reach the microphone. Try again."}}));
}

TEST(DictationStateEventsTest, StateCommandAnswersIdleWhileTheLockIsUnusable) {
  testing::TestApp test;
  // lock() gives a guard only when the lock is usable. Once it is poisoned, the command answers
  // "idle" instead of failing.
  if (auto guard = test.state().dictation.lock()) (*guard)->transition(E::Start);
  EXPECT_EQ(test.invoke("get_dictation_state"), nlohmann::json("starting"));
  test.state().dictation.poison_for_testing();
  EXPECT_EQ(test.invoke("get_dictation_state"), nlohmann::json("idle"));
}

}  // namespace
}  // namespace tarnwick::dictation::state
