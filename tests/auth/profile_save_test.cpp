// A confirmed profile change is mirrored into the saved session only while that session is the
// one the change was read from.

#include "commands/auth/profile_save.h"

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <optional>
#include <thread>

#include "commands/auth/sign_out.h"
#include "dictation/app_state.h"
#include "support/account_test_bed.h"
#include "support/eventually.h"

namespace tarnwick::commands::auth {
namespace {

using tarnwick::auth::session::AuthTokens;
namespace session = tarnwick::auth::session;

class ProfileSaveTest : public ::testing::Test {
 protected:
  testing::AccountTestBed bed_;
};

TEST_F(ProfileSaveTest, ChangeIsSavedIntoTheSessionItWasMadeFor) {
  const auto ann = bed_.sign_in("ann@example.com");
  ASSERT_TRUE(save_confirmed_change(bed_.app(), owner_of(ann),
                                    [](AuthTokens& tokens) { tokens.user_name = "Ann B."; }));
  auto expected = ann;
  expected.user_name = "Ann B.";
  EXPECT_EQ(bed_.stored_session(), expected);
  EXPECT_EQ(session::load_tokens(bed_.app()).value(), expected);
}

// What lands between the change's read of the session and its save: a sign-out (which waits for
// the save, or would have been undone by it) or a sign-in.
TEST_F(ProfileSaveTest, SignOutOrSignInWhileTheChangeIsSavedIsNotUndone) {
  auto& lock = bed_.test.state().refresh_lock;
  std::optional<std::jthread> signing_out;
  std::atomic<bool> signed_out = false;
  using Meanwhile = std::function<std::optional<AuthTokens>()>;
  const struct {
    const char* change;
    Meanwhile meanwhile;  // gives the session that must be saved afterwards
  } cases[] = {
      {"sign-out",
       [&]() -> std::optional<AuthTokens> {
         signed_out = false;
         signing_out.emplace([&] {
           EXPECT_TRUE(sign_out(bed_.app()));
           signed_out = true;
         });
         // Signed out already, or waiting for the change's save.
         EXPECT_TRUE(testing::eventually(
             [&] { return signed_out.load() || lock.try_lock_would_queue_for_testing(1); }));
         return std::nullopt;
       }},
      {"the same account again",
       [&]() -> std::optional<AuthTokens> { return bed_.sign_in("ann@example.com"); }},
      {"another account",
       [&]() -> std::optional<AuthTokens> { return bed_.sign_in("bob@example.com"); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.change);
    const auto ann = bed_.sign_in("ann@example.com");
    std::optional<AuthTokens> after;

    const auto saved = save_confirmed_change(bed_.app(), owner_of(ann), [&](AuthTokens& tokens) {
      tokens.user_name = "Ann B.";
      after = c.meanwhile();
    });
    signing_out.reset();

    ASSERT_TRUE(saved) << saved.error().display();
    EXPECT_EQ(bed_.stored_session(), after);
    EXPECT_EQ(session::load_tokens(bed_.app()).value(), after);
  }
}

}  // namespace
}  // namespace tarnwick::commands::auth
