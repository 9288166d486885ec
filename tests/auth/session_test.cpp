/*
 * Tests for the saved desktop session. save_tokens writes AuthTokens as JSON into the keychain
 * item SESSION_ITEM and keeps a cache that load_tokens reads, and clear_tokens removes both.
 * auth_status, has_valid_session and access_token_needs_refresh read the record and its JWT access
 * token. The fixture's TestApp supplies a keychain that tests can seed with raw text, count writes
 * on or make unavailable, and break_settings_store makes later settings writes fail. A failed save
 * or clear leaves both the keychain and the cache on the earlier session, or on none.
 */
#include "auth/session.h"

#include <gtest/gtest.h>

#include "runtime/clock.h"
#include "storage/auth_tokens.h"
#include "support/jwt.h"
#include "support/test_app.h"

namespace tarnwick::auth::session {
namespace {

using storage::auth_tokens::SERVICE;
using storage::auth_tokens::SESSION_ITEM;

class SessionTest : public ::testing::Test {
 protected:
  testing::TestApp test_;
  shell::App& app() { return test_.app(); }
  // The raw keychain text, or nullopt when there is no item or it cannot be read.
  std::optional<std::string> stored_item() {
    auto secret = test_.keychain().read(SERVICE, SESSION_ITEM);
    return secret ? std::optional<std::string>(*secret) : std::nullopt;
  }
  // A folder in place of the settings file, once the store is open: every save fails.
  void break_settings_store() {
    // Opens the store before its file is swapped for a directory, so the failure shows up when a
    // save writes to it. The "blocker" entry makes the directory non-empty, so a write cannot put
    // a file in its place.
    ASSERT_TRUE(app().stores().get("settings.json"));
    const auto file = test_.home().data_dir() / "settings.json";
    std::filesystem::remove(file);
    std::filesystem::create_directories(file / "blocker");
  }
};

// The token with its payload segment padded with "=" as standard base64 would be.
std::string with_padding(std::string token) {
  // Worked example: a 10-character payload gets (4 - 10 % 4) % 4 = 2 "=" characters. The outer % 4
  // turns a length that is already a multiple of 4 into 0 rather than 4.
  const auto payload_start = token.find('.') + 1;
  const auto payload_end = token.find('.', payload_start);
  const auto padding = (4 - (payload_end - payload_start) % 4) % 4;
  // A payload needing no padding would leave the token unchanged and test nothing.
  EXPECT_GT(padding, 0u) << "pick claims whose encoding needs padding";
  return token.insert(payload_end, std::string(padding, '='));
}

// The token cut after its payload, without the signature part.
std::string without_signature(std::string token) { return token.erase(token.rfind('.')); }

// A signed-in account with sub "user-42", an exp far in the future and a refresh token.
AuthTokens account(std::string email) {
  AuthTokens tokens;
  tokens.access_token = testing::make_jwt({{"sub", "user-42"}, {"exp", 1'900'000'000}});
  tokens.refresh_token = "refresh";
  tokens.user_email = std::move(email);
  return tokens;
}

// Keys follow the AuthTokens field order rather than the alphabet, unset optionals are written as
// null, and anonymous is always present. The status takes userId from the token's sub and, with no
// name saved, takes the name from the email's local part.
TEST_F(SessionTest, SavedSessionIsCompactJsonInKeyOrderAndShownSignedIn) {
  auto tokens = account("ann@x.io");
  tokens.avatar_url = "https://x.io/a.png";
  ASSERT_TRUE(save_tokens(app(), tokens));

  EXPECT_EQ(stored_item(),
            R"({"accessToken":")" + tokens.access_token +
                R"(","refreshToken":"refresh","userEmail":"ann@x.io","userName":null,)"
                R"("username":null,"avatarUrl":"https://x.io/a.png","anonymous":false})");
  EXPECT_EQ(test_.invoke("get_auth_status").value(),
            (nlohmann::json{{"kind", "signedIn"},
                            {"userId", "user-42"},
                            {"email", "ann@x.io"},
                            {"name", "ann"},
                            {"username", ""},
                            {"avatarUrl", "https://x.io/a.png"}}));
}

// Unknown keys such as "extra" are ignored and missing ones read as unset. Saving writes every
// field, so the record comes back in full form.
TEST_F(SessionTest, StoredRecordWithoutOptionalsReadsBackAsNoneAndIsWrittenTheSameWay) {
  test_.keychain().put_raw(SERVICE, SESSION_ITEM,
                           R"({"accessToken":"a","username":null,"extra":1})");
  const auto loaded = load_tokens(app()).value();
  ASSERT_TRUE(loaded);
  EXPECT_FALSE(loaded->refresh_rotation_id);
  EXPECT_FALSE(loaded->username);
  EXPECT_FALSE(loaded->anonymous);

  ASSERT_TRUE(save_tokens(app(), *loaded));
  EXPECT_EQ(
      stored_item(),
      R"({"accessToken":"a","refreshToken":null,"userEmail":null,"userName":null,"username":null,"avatarUrl":null,"anonymous":false})");
}

// Whitespace-only counts as blank, and the check happens before any keychain write.
TEST_F(SessionTest, BlankAccessTokenIsRefusedAndNothingIsWritten) {
  auto tokens = account("ann@x.io");
  tokens.access_token = " \t ";
  const auto saved = save_tokens(app(), tokens);
  ASSERT_FALSE(saved);
  EXPECT_EQ(saved.error().display(), "Access token must not be empty.");
  EXPECT_EQ(saved.error().kind(), error::AppError::Kind::Invalid);
  EXPECT_EQ(test_.keychain().write_count(), 0u);
}

// The new save fails while clearing the settings store; afterwards the keychain item and the cache
// both still hold the previous session.
TEST_F(SessionTest, FailedLegacyRemovalPutsThePreviousSessionBack) {
  const auto previous = account("old@x.io");
  ASSERT_TRUE(save_tokens(app(), previous));
  const auto previous_item = stored_item();
  break_settings_store();

  const auto saved = save_tokens(app(), account("new@x.io"));
  ASSERT_FALSE(saved);
  EXPECT_TRUE(saved.error().display().starts_with("Failed to clear settings store: cannot write "))
      << saved.error().display();
  // The keychain and the cache still agree on the previous session.
  EXPECT_EQ(stored_item(), previous_item);
  EXPECT_EQ(load_tokens(app()).value(), previous);
}

// With no earlier session, a failed save leaves no keychain item and an empty cache.
TEST_F(SessionTest, FailedFirstSaveLeavesNoSessionBehind) {
  break_settings_store();
  EXPECT_FALSE(save_tokens(app(), account("new@x.io")));
  EXPECT_FALSE(stored_item());
  EXPECT_EQ(load_tokens(app()).value(), std::nullopt);
}

// With the keychain unavailable, clear fails with the platform message and the session still
// loads. Once the keychain is back, clear removes both the item and the cache.
TEST_F(SessionTest, ClearDeletesTheSessionAndAFailedClearKeepsTheUserSignedIn) {
  const auto tokens = account("ann@x.io");
  ASSERT_TRUE(save_tokens(app(), tokens));

  test_.keychain().set_unavailable(true);
  const auto failed = clear_tokens(app());
  ASSERT_FALSE(failed);
  EXPECT_EQ(failed.error().display(),
            "Couldn't access platform secure storage: The keychain is not available");
  EXPECT_EQ(load_tokens(app()).value(), tokens);

  test_.keychain().set_unavailable(false);
  ASSERT_TRUE(clear_tokens(app()));
  EXPECT_FALSE(stored_item());
  EXPECT_EQ(load_tokens(app()).value(), std::nullopt);
}

// An empty result is not kept, so a record written to the keychain later is seen on the next load.
TEST_F(SessionTest, SessionSavedElsewhereIsSeenOnceTheCacheIsEmpty) {
  EXPECT_EQ(load_tokens(app()).value(), std::nullopt);
  test_.keychain().put_raw(SERVICE, SESSION_ITEM, R"({"accessToken":"later"})");
  EXPECT_EQ(load_tokens(app()).value()->access_token, "later");
}

// An unparseable record reads as signed out and as no valid session. It leaves a prefixed message
// for take_auth_error and logs once for each of the two reads, under each read's own prefix.
TEST_F(SessionTest, UnreadableKeychainShowsSignedOutAndLeavesAnErrorForThePage) {
  test_.keychain().put_raw(SERVICE, SESSION_ITEM, "not json");
  EXPECT_EQ(auth_status(app()), AuthStatus::signed_out());
  EXPECT_FALSE(has_valid_session(app()));
  const auto error = test_.invoke("take_auth_error").value();
  ASSERT_TRUE(error.is_string());
  EXPECT_TRUE(error.get<std::string>().starts_with("Couldn't read your saved sign-in: ")) << error;
  EXPECT_EQ(test_.logs().matching("failed to read saved session: ").size(), 1u);
  EXPECT_EQ(test_.logs().matching("failed to read saved session for validity check: ").size(), 1u);
}

TEST_F(SessionTest, StatusNamesAndIdsFollowTheSavedRecord) {
  struct Case {
    const char* label;
    AuthTokens tokens;
    nlohmann::json expected;
  };
  // Tokens with sub "u1", changed by the given lambda.
  auto with = [](auto change) {
    AuthTokens tokens;
    tokens.access_token = testing::make_jwt({{"sub", "u1"}});
    change(tokens);
    return tokens;
  };
  auto signed_in = [](const char* id, const char* email, const char* name) {
    return nlohmann::json{{"kind", "signedIn"}, {"userId", id},   {"email", email},
                          {"name", name},       {"username", ""}, {"avatarUrl", nullptr}};
  };
  const auto padded = with_padding(testing::make_jwt({{"sub", "u12"}}));

  // The name is trimmed; if blank it falls back to the email's local part with its case kept, or
  // to the whole email when there is no "@". The email itself is shown untrimmed. A padded payload
  // or a non-text sub gives an empty userId, and an anonymous record reports signedOut.
  const Case cases[] = {
      {"blank name falls back to the e-mail's local part",
       with([](auto& t) { t.user_name = "  ", t.user_email = " Ann.B@x.io "; }),
       signed_in("u1", " Ann.B@x.io ", "Ann.B")},
      {"name is trimmed", with([](auto& t) { t.user_name = " Ann ", t.user_email = "a@x.io"; }),
       signed_in("u1", "a@x.io", "Ann")},
      {"neither name nor e-mail", with([](auto&) {}), signed_in("u1", "", "")},
      {"e-mail without @", with([](auto& t) { t.user_email = "local"; }),
       signed_in("u1", "local", "local")},
      {"padded payload has no id", with([&](auto& t) { t.access_token = padded; }),
       signed_in("", "", "")},
      {"non-text sub has no id", with([](auto& t) {
         t.access_token = testing::make_jwt({{"sub", 7}});
       }),
       signed_in("", "", "")},
      {"anonymous is signed out",
       with([](auto& t) { t.anonymous = true; }),
       {{"kind", "signedOut"}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    // Each save replaces the record left by the previous row.
    ASSERT_TRUE(save_tokens(app(), c.tokens));
    EXPECT_EQ(to_json(auth_status(app())), c.expected);
  }
}

// An anonymous JWT session and DEV_PLACEHOLDER_TOKEN both count as valid but not as a real
// account; only the account from account() does.
TEST_F(SessionTest, AnonymousSessionIsValidButNotARealAccount) {
  AuthTokens anonymous;
  anonymous.access_token = testing::make_jwt({{"sub", "device"}});
  anonymous.anonymous = true;
  ASSERT_TRUE(save_tokens(app(), anonymous));
  EXPECT_TRUE(has_valid_session(app()));
  EXPECT_FALSE(has_non_anonymous_session(app()));

  AuthTokens development;
  development.access_token = std::string(DEV_PLACEHOLDER_TOKEN);
  ASSERT_TRUE(save_tokens(app(), development));
  EXPECT_TRUE(has_valid_session(app()));
  EXPECT_FALSE(has_non_anonymous_session(app()));

  ASSERT_TRUE(save_tokens(app(), account("ann@x.io")));
  EXPECT_TRUE(has_non_anonymous_session(app()));
}

// A refresh is due when exp is less than 120 seconds ahead: now + 120 is fine, now + 119 is due.
// Only an integer exp that fits in int64 is read. Fractional, exponent-form, out-of-range, text or
// missing exp values are all due, as are a non-object payload and a padded payload. A token cut
// after its payload is still read.
TEST(AccessTokenExpiry, IsDueWithinTwoMinutesOrWhenUnreadable) {
  // A fixed clock, so every offset from now is exact.
  const runtime::ManualClock clock;
  const int64_t now = clock.unix_seconds();
  struct Case {
    std::string token;
    bool due;
  };
  const Case cases[] = {
      {testing::make_jwt({{"exp", now + 120}}), false},
      {testing::make_jwt({{"exp", now + 119}}), true},
      {testing::make_jwt({{"exp", now - 5}}), true},
      {testing::make_jwt({{"exp", INT64_MIN}}), true},
      {testing::make_jwt({{"exp", static_cast<double>(now) + 1000.5}}), true},
      {testing::make_jwt(nlohmann::json::parse(R"({"exp":1.7E10})")), true},
      {testing::make_jwt(nlohmann::json::parse(R"({"exp":9223372036854775808})")), true},
      {testing::make_jwt({{"exp", std::to_string(now + 1000)}}), true},
      {testing::make_jwt({{"sub", "no expiry"}}), true},
      {testing::make_jwt(nlohmann::json::array({1})), true},
      {with_padding(testing::make_jwt({{"exp", now + 1000}, {"k", 12}})), true},
      {"no-dot-at-all", true},
      {std::string(DEV_PLACEHOLDER_TOKEN), true},
      {without_signature(testing::make_jwt({{"exp", now + 1000}})), false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.token);
    EXPECT_EQ(access_token_needs_refresh(c.token, clock), c.due);
  }
}

}  // namespace
}  // namespace tarnwick::auth::session
