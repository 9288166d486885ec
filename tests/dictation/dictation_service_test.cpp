// The dictation service's phase moves, its answer to a rejected session, and the fallbacks it
// offers for a failed clean-up or paste.

#include "dictation/dictation_service_fixture.h"
#include "dictation/readiness.h"

namespace tarnwick::dictation {
namespace {

using dictation::state::DictationEvent;
using dictation::state::DictationPhase;
using dictation::state::TransitionOutcome;
using nlohmann::json;
using providers::CleanupResult;
using providers::ProviderError;
using text::paste::PasteError;

// The table drives one session from Idle. Cleaning first is refused, since Idle does not accept
// it. The next four steps apply, and the repeated Cleaning reports AlreadyThere. Only the refused
// step is left out of the expected broadcasts, so a repeat still broadcasts.
TEST_F(DictationServiceTest, TransitionBroadcastsThePhaseUnlessTheEventIsInvalid) {
  const struct {
    DictationEvent event;
    DictationPhase phase;
    TransitionOutcome outcome;
  } steps[] = {
      {DictationEvent::Cleaning, DictationPhase::Cleaning, TransitionOutcome::Invalid},
      {DictationEvent::Start, DictationPhase::Starting, TransitionOutcome::Applied},
      {DictationEvent::Started, DictationPhase::Listening, TransitionOutcome::Applied},
      {DictationEvent::Stop, DictationPhase::Transcribing, TransitionOutcome::Applied},
      {DictationEvent::Cleaning, DictationPhase::Cleaning, TransitionOutcome::Applied},
      {DictationEvent::Cleaning, DictationPhase::Cleaning, TransitionOutcome::AlreadyThere},
  };
  const auto dictation = service();
  std::vector<json> expected;
  for (const auto& step : steps) {
    SCOPED_TRACE(static_cast<int>(step.event));
    EXPECT_EQ(dictation.transition_phase(step.event, step.phase), step.outcome);
    if (step.outcome != TransitionOutcome::Invalid) {
      // Each accepted or repeated step is expected to broadcast the phase it names with a null
      // message, in step order.
      expected.push_back({{"state", wire_name(step.phase)}, {"message", nullptr}});
    }
  }
  std::vector<json> sent;
  for (const auto& event : bed_.test.pages().events_named("dictation:state"))
    sent.push_back(event.payload);
  EXPECT_EQ(sent, expected);
}

TEST_F(DictationServiceTest, TransitionWithAnUnusableSessionLockStillBroadcasts) {
  // With the session lock poisoned the transition cannot reach the session, so it answers Invalid,
  // yet the requested phase is still broadcast exactly once.
  bed_.test.state().dictation.poison_for_testing();

  EXPECT_EQ(service().transition_phase(DictationEvent::Pasting, DictationPhase::Pasting),
            TransitionOutcome::Invalid);

  const auto sent = bed_.test.pages().events_named("dictation:state");
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0].payload, json({{"state", "pasting"}, {"message", nullptr}}));
}

TEST_F(DictationServiceTest, RejectedSessionIsForgottenAndTheUserAskedToSignIn) {
  // Afterwards the stored session is gone, readiness asks for a sign-in with its own text, and at
  // least one readiness event has reached the pages.
  service().invalidate_and_block_dictation();

  EXPECT_FALSE(auth::session::has_valid_session(bed_.app()));
  EXPECT_EQ(bed_.test.invoke("get_dictation_readiness").value(),
            json({{"kind", "attention"}, {"message", "Session expired — sign in to dictate"}}));
  EXPECT_FALSE(bed_.test.pages().events_named("dictation:readiness").empty());
}

// A provider error and a whitespace-only cleanup both give back the raw transcript with no
// language, and each logs exactly one fallback warning naming its cause. A non-blank cleanup
// passes through unchanged with no warning.
TEST(CleanupResultOrFallback, BlankOrFailedCleanupGivesTheRawText) {
  const struct {
    const char* name;
    providers::ProviderResult<CleanupResult> result;
    CleanupResult expected;
    const char* warning;
  } cases[] = {
      {"failed",
       std::unexpected(ProviderError::request("offline")),
       {"raw words", std::nullopt},
       "cleanup failed (offline); falling back to the raw transcript"},
      {"blank",
       CleanupResult{" \n", "en"},
       {"raw words", std::nullopt},
       "cleanup returned empty text; falling back to the raw transcript"},
      {"cleaned", CleanupResult{"Raw words.", "en"}, {"Raw words.", "en"}, nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    testing::LogCapture logs;
    EXPECT_EQ(cleanup_result_or_fallback(c.result, "raw words"), c.expected);
    // Counting every "falling back" line checks that a success logs none and a failure logs only
    // one.
    EXPECT_EQ(logs.matching("falling back").size(), c.warning ? 1u : 0u);
    if (c.warning) {
      EXPECT_EQ(logs.matching(c.warning).size(), 1u);
    }
  }
}

TEST(ClipboardAppError, ClipboardFailureShowsItsOwnMessage) {
  const struct {
    PasteError error;
    const char* text;
  } cases[] = {
      {PasteError::clipboard("pasteboard busy"), "pasteboard busy"},
      {PasteError::accessibility_denied(), "Accessibility permission denied"},
      {PasteError::paste("no event source"), "Paste error: no event source"},
  };
  // A clipboard failure shows its detail bare, a paste failure gets a "Paste error: " prefix, and
  // a denied accessibility permission has fixed text.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(clipboard_app_error(c.error).display(), c.text);
  }
}

}  // namespace
}  // namespace tarnwick::dictation
