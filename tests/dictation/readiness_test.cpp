/*
 * Tests the dictation readiness answer, the notice that asks the user to act, and how a notice
 * reaches the pages. Each test gets its own app, driven by a manual clock so delayed broadcasts
 * happen only when the test advances time. The tests cover the JSON forms of readiness and the
 * command's answer signed out and signed in. They also check that a shown notice stays the answer
 * until ready is emitted, how the bar and the broadcasts behave for a real notice and for an empty
 * one, and what happens when the bar cannot be shown.
 */
#include "dictation/readiness.h"

#include <gtest/gtest.h>

#include "auth/session.h"
#include "support/test_app.h"

namespace tarnwick::dictation::readiness {
namespace {

// The payload expected for a signed-out user, used both as the command's answer and as the
// broadcast payload.
const nlohmann::json SIGN_IN_NOTICE = {{"kind", "attention"}, {"message", "Sign in to dictate"}};

class ReadinessTest : public ::testing::Test {
 protected:
  // Declared before test_ so it is built first: members are initialised in declaration order, and
  // test_ takes this clock.
  std::shared_ptr<runtime::ManualClock> clock_ = std::make_shared<runtime::ManualClock>();
  testing::TestApp test_{{.clock = clock_}};
  shell::App& app() { return test_.app(); }
  bool bubble_visible() { return app().windows().get("bubble")->visible; }
  // Saving tokens that hold an access token is what turns the check from the sign-in notice to
  // ready; ASSERT_TRUE here only leaves this helper, not the test.
  void sign_in() {
    tarnwick::auth::session::AuthTokens tokens;
    tokens.access_token = "token";
    ASSERT_TRUE(tarnwick::auth::session::save_tokens(app(), tokens));
  }
};

TEST_F(ReadinessTest, JsonFormsCarryOnlyTheirKeys) {
  EXPECT_EQ(to_json(DictationReadiness::ready()).dump(), R"({"kind":"ready"})");
  EXPECT_EQ(to_json(DictationReadiness::attention("m")).dump(),
            R"({"kind":"attention","message":"m"})");
}

TEST_F(ReadinessTest, SignedOutIsAskedToSignIn) {
  EXPECT_EQ(test_.invoke("get_dictation_readiness").value(), SIGN_IN_NOTICE);
  sign_in();
  EXPECT_EQ(test_.invoke("get_dictation_readiness").value(), (nlohmann::json{{"kind", "ready"}}));
}

TEST_F(ReadinessTest, ShownNoticeIsCachedUntilReadyIsStored) {
  // Signed out, the check yields the sign-in notice, which the bubble then shows.
  show_attention_bubble(app(), check_dictation_readiness(app()));
  sign_in();
  // The notice stays the answer although the user has signed in since.
  EXPECT_EQ(test_.invoke("get_dictation_readiness").value(), SIGN_IN_NOTICE);
  // Emitting ready replaces the remembered notice, so the next query answers ready.
  emit_readiness(app(), DictationReadiness::ready());
  EXPECT_EQ(test_.invoke("get_dictation_readiness").value(), (nlohmann::json{{"kind", "ready"}}));
}

TEST_F(ReadinessTest, AttentionBubbleShowsTheBarAndBroadcastsTwice400MsApart) {
  show_attention_bubble(app(), DictationReadiness::attention("Sign in to dictate"));
  EXPECT_TRUE(bubble_visible());
  EXPECT_EQ(test_.pages().events_named("dictation:readiness").size(), 1u);

  // Waits until the delayed second broadcast is asleep on the clock; advancing before that could
  // slip past it and leave it waiting forever.
  clock_->wait_for_sleepers(1);
  // At 399 ms nothing more is sent, and the extra 1 ms reaches exactly 400 ms, which releases the
  // second broadcast.
  clock_->advance(std::chrono::milliseconds(399));
  EXPECT_EQ(test_.pages().events_named("dictation:readiness").size(), 1u);
  clock_->advance(std::chrono::milliseconds(1));
  // The second event may arrive on another thread, so the test waits for a count of two rather
  // than reading at once.
  ASSERT_TRUE(test_.pages().wait_for("dictation:readiness", 2));
  for (const auto& event : test_.pages().events_named("dictation:readiness"))
    EXPECT_EQ(event.payload, SIGN_IN_NOTICE);
}

TEST_F(ReadinessTest, EmptyNoticeIsBroadcastOnceWithoutTheBar) {
  show_attention_bubble(app(), DictationReadiness::attention(""));
  EXPECT_FALSE(bubble_visible());
  const auto sent = test_.pages().events_named("dictation:readiness");
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0].payload, (nlohmann::json{{"kind", "attention"}, {"message", ""}}));
}

TEST_F(ReadinessTest, BarThatCannotBeShownIsLoggedAndNothingIsBroadcast) {
  // Closing the bubble window on the main thread makes the show fail with the logged "Bubble
  // window not found".
  test_.on_main([&] { app().windows().close("bubble"); });
  show_attention_bubble(app(), DictationReadiness::attention("Sign in to dictate"));
  EXPECT_EQ(
      test_.logs().matching("failed to show attention bubble: Bubble window not found").size(), 1u);
  EXPECT_TRUE(test_.pages().events_named("dictation:readiness").empty());
  // Signed out, the command still answers the sign-in notice even though it was never shown.
  EXPECT_EQ(test_.invoke("get_dictation_readiness").value(), SIGN_IN_NOTICE);
}

}  // namespace
}  // namespace tarnwick::dictation::readiness
