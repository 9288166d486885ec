/*
 * Drives the auth commands by name through a TestApp and checks their JSON answers, the fake
 * keychain's write count and the events sent to pages. The status reads signed out by default, and
 * a stored auth error is handed out exactly once. Manual-token sign-in and development sign-in are
 * both refused in this build and leave everything unchanged.
 */
#include "commands/auth.h"

#include <gtest/gtest.h>

#include "support/test_app.h"

namespace tarnwick::commands::auth {
namespace {

TEST(AuthCommands, SignedOutByDefault) {
  testing::TestApp test;
  EXPECT_EQ(test.invoke("get_auth_status").value(), (nlohmann::json{{"kind", "signedOut"}}));
}

TEST(AuthCommands, TakeAuthErrorHandsTheMessageOutOnce) {
  testing::TestApp test;
  // The error is planted straight into the app state, so only the take command's behaviour is
  // under test.
  test.state().set_auth_error("Link expired");
  EXPECT_EQ(test.invoke("take_auth_error").value(), "Link expired");
  // Taking clears the stored message, so a second take answers null rather than repeating it.
  EXPECT_EQ(test.invoke("take_auth_error").value(), nullptr);
}

TEST(AuthCommands, TakeAuthErrorUnderAPoisonedLockAnswersNull) {
  testing::TestApp test;
  test.state().set_auth_error("kept");
  // With the lock poisoned, the take still answers null instead of failing, even though a message
  // was stored.
  test.state().auth_error.poison_for_testing();
  EXPECT_EQ(test.invoke("take_auth_error").value(), nullptr);
}

TEST(AuthCommands, ManualTokenSignInIsRefusedAndChangesNothing) {
  testing::TestApp test;
  const auto refused = test.invoke("sign_in_with_token",
                                   {{"accessToken", "header.payload.sig"}, {"refreshToken", "r"}});
  EXPECT_EQ(refused, std::unexpected(std::string(
                         "Manual token sign-in is available only in development builds.")));
  // A call without a refresh token gets the identical refusal, so the refusal does not depend on
  // which arguments are present.
  EXPECT_EQ(test.invoke("sign_in_with_token", {{"accessToken", "t"}}), refused);
  // A refused sign-in must not touch the keychain at all.
  EXPECT_EQ(test.keychain().write_count(), 0u);
  EXPECT_EQ(test.invoke("get_auth_status").value(), (nlohmann::json{{"kind", "signedOut"}}));
}

TEST(AuthCommands, DevelopmentSignInIsRefusedAndChangesNothing) {
  testing::TestApp test;
  // The calls are empty, blank, plausible and wrongly typed (a number for email); each one gets
  // the same refusal.
  const nlohmann::json calls[] = {nlohmann::json::object(),
                                  {{"email", ""}, {"name", ""}},
                                  {{"email", "dev@example.com"}, {"name", "Dev"}},
                                  {{"email", 5}}};
  for (const auto& args : calls) {
    SCOPED_TRACE(args.dump());
    EXPECT_EQ(test.invoke("dev_sign_in_cmd", args),
              std::unexpected(std::string("Development sign-in is unavailable in this build.")));
  }
  EXPECT_EQ(test.keychain().write_count(), 0u);
  // No auth:updated event may reach a page, so no window would redraw as if signed in.
  EXPECT_TRUE(test.pages().events_named("auth:updated").empty());
}

}  // namespace
}  // namespace tarnwick::commands::auth
