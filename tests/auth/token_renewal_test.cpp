// Renewal of the saved session: when it is due, one at a time under the refresh lock, the rotation
// id kept until success, a lost answer resent once, and the session forgotten only when the
// service rejects it.

#include "auth/api/token_renewal.h"

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <regex>
#include <thread>

#include "commands/auth/sign_out.h"
#include "dictation/app_state.h"
#include "shell/app.h"
#include "storage/auth_tokens.h"
#include "support/account_test_bed.h"
#include "support/eventually.h"

namespace tarnwick::auth::api {
namespace {

using nlohmann::json;
using session::AuthTokens;
using testing::Reply;

// Routes the stub records requests under; `refreshes()` and the revocation checks filter the
// stub's log by these paths. `EXPIRED` is the text every rejected-session case expects.
constexpr const char* REFRESH = "/v1/auth/refresh";
constexpr const char* REVOKE = "/v1/auth/revoke";
constexpr const char* EXPIRED = "Session expired. Please sign in again.";

// `regex_match` must match the whole string, so 63 or 65 digits, or any uppercase digit, fail. The
// `is_string()` check comes first, so an absent key read as null returns false instead of reaching
// `get<std::string>()`.
bool is_64_hex(const json& value) {
  static const std::regex SHAPE("[0-9a-f]{64}");
  return value.is_string() && std::regex_match(value.get<std::string>(), SHAPE);
}

// Each test gets a fresh account test bed; the helpers below read its stub's request log and its
// recorded page events.
class TokenRenewalTest : public ::testing::Test {
 protected:
  // Refresh POSTs recorded so far, in order. Tests that sign in more than once take the size
  // before a call and compare the difference, since earlier cases' requests stay in the log.
  std::vector<testing::RecordedRequest> refreshes() const {
    return bed_.stub.requests("POST", REFRESH);
  }
  // Checks the whole signed-out end state: the keychain item is gone, `load_tokens` yields
  // nullopt, and exactly one `auth:updated` event carries kind `signedOut`, so a second
  // announcement fails the test as surely as none.
  void expect_signed_out_and_announced() {
    EXPECT_FALSE(bed_.test.keychain().contains(storage::auth_tokens::SERVICE,
                                               storage::auth_tokens::SESSION_ITEM));
    EXPECT_EQ(session::load_tokens(bed_.app()).value(), std::nullopt);
    const auto updates = bed_.test.pages().events_named("auth:updated");
    ASSERT_EQ(updates.size(), 1u);
    EXPECT_EQ(updates[0].payload, json({{"kind", "signedOut"}}));
  }

  testing::AccountTestBed bed_;
};

// The due check is strict: 119 seconds left renews, 120 does not, and a token already 5 seconds
// past expiry renews. In every case the returned tokens must also be what `load_tokens` now reads
// back.
TEST_F(TokenRenewalTest, TokenIsDueWhenLessThanTwoMinutesAreLeft) {
  const struct {
    int64_t seconds_left;
    bool renewed;
  } cases[] = {{119, true}, {120, false}, {-5, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.seconds_left);
    const auto saved = bed_.sign_in("ann@example.com", c.seconds_left);
    const auto before = refreshes().size();

    const auto fresh = ensure_fresh_tokens(bed_.app());

    ASSERT_TRUE(fresh) << fresh.error().display();
    EXPECT_EQ(refreshes().size() - before, c.renewed ? 1u : 0u);
    // A renewal shows as a new access token, so the comparison with the saved one must equal the
    // `renewed` flag for each case.
    EXPECT_EQ(fresh->access_token != saved.access_token, c.renewed);
    EXPECT_EQ(session::load_tokens(bed_.app()).value(), *fresh);
  }
}

// The test holds the refresh lock before starting two callers, so both find the same due token and
// wait. Only one refresh may go out, and both callers must get identical tokens, with the rotation
// id cleared once the new session is stored.
TEST_F(TokenRenewalTest, ConcurrentCallersWithADueTokenShareOneRefresh) {
  const auto saved = bed_.sign_in("ann@example.com", 30);
  auto& lock = bed_.test.state().refresh_lock;
  std::optional<error::AppResult<AuthTokens>> results[2];
  // Both callers find the token due and queue for the lock before either can renew.
  lock.lock();
  std::jthread first([&] { results[0] = ensure_fresh_tokens(bed_.app()); });
  std::jthread second([&] { results[1] = ensure_fresh_tokens(bed_.app()); });
  while (!lock.try_lock_would_queue_for_testing(2)) std::this_thread::yield();
  lock.unlock();
  first.join();
  second.join();

  const auto sent = refreshes();
  ASSERT_EQ(sent.size(), 1u);
  // The single refresh must carry the saved refresh token and a rotation id shaped as 64 hex
  // digits.
  EXPECT_EQ(sent[0].json["refreshToken"], *saved.refresh_token);
  EXPECT_TRUE(is_64_hex(sent[0].json["rotationId"])) << sent[0].json;
  for (const auto& result : results) {
    // The streamed message only runs on failure; it reads `result->error()`, so it assumes the
    // result is present but holds an error.
    ASSERT_TRUE(result && *result) << result->error().display();
    EXPECT_EQ(**result, **results[0]);
  }
  EXPECT_NE(results[0]->value().access_token, saved.access_token);
  const auto stored = bed_.stored_session();
  ASSERT_TRUE(stored);
  EXPECT_EQ(*stored, results[0]->value());
  EXPECT_EQ(stored->refresh_rotation_id, std::nullopt);
}

// Forced renewal ignores how much time is left: two calls on a fresh session send two refreshes,
// each with its own rotation id.
TEST_F(TokenRenewalTest, ForcedRenewalsEachRefreshAgain) {
  bed_.sign_in("ann@example.com");
  ASSERT_TRUE(force_refresh_tokens(bed_.app()));
  ASSERT_TRUE(force_refresh_tokens(bed_.app()));
  const auto sent = refreshes();
  ASSERT_EQ(sent.size(), 2u);
  EXPECT_NE(sent[0].json["rotationId"], sent[1].json["rotationId"]);
}

// Only the first reply is scripted as dropped, so the single retry gets a normal answer. The retry
// must repeat the body byte for byte, rotation id included, log one warning, and clear the
// rotation id after saving.
TEST_F(TokenRenewalTest, LostAnswerIsResentOnceIdentically) {
  bed_.sign_in("ann@example.com", 30);
  bed_.stub.script("POST", REFRESH, Reply::dropped());

  const auto fresh = ensure_fresh_tokens(bed_.app());

  ASSERT_TRUE(fresh) << fresh.error().display();
  const auto sent = refreshes();
  ASSERT_EQ(sent.size(), 2u);
  EXPECT_EQ(sent[0].body, sent[1].body);
  const auto warnings = bed_.test.logs().matching("refresh response was lost; retrying once: ");
  EXPECT_EQ(warnings.size(), 1u);
  EXPECT_EQ(bed_.stored_session()->refresh_rotation_id, std::nullopt);
}

// Two dropped replies use up the one retry, so the call fails. The saved session keeps its old
// access token plus the rotation id, and no page is told anything. The next call then sends a
// third request whose body equals the first.
TEST_F(TokenRenewalTest, TwoLostAnswersKeepTheRotationIdForTheNextRenewal) {
  const auto saved = bed_.sign_in("ann@example.com", 30);
  bed_.stub.script("POST", REFRESH, Reply::dropped());
  bed_.stub.script("POST", REFRESH, Reply::dropped());

  const auto lost = ensure_fresh_tokens(bed_.app());

  ASSERT_FALSE(lost);
  EXPECT_TRUE(lost.error().display().starts_with("Could not refresh sign-in: "))
      << lost.error().display();
  const auto kept = bed_.stored_session();
  ASSERT_TRUE(kept && kept->refresh_rotation_id);
  EXPECT_EQ(kept->access_token, saved.access_token);
  EXPECT_TRUE(bed_.test.pages().events_named("auth:updated").empty());

  // The next renewal repeats the same refresh token and rotation id.
  ASSERT_TRUE(ensure_fresh_tokens(bed_.app()));
  const auto sent = refreshes();
  ASSERT_EQ(sent.size(), 3u);
  EXPECT_EQ(sent[2].body, sent[0].body);
  // Ties the resent id to the one that was persisted, not merely to the earlier request.
  EXPECT_EQ(sent[2].json["rotationId"], *kept->refresh_rotation_id);
}

// A 401 on refresh becomes an Auth-kind error with the `EXPIRED` text, and the session is dropped
// and announced.
TEST_F(TokenRenewalTest, RejectedRefreshForgetsTheSessionAndAnnouncesIt) {
  bed_.sign_in("ann@example.com", 30);
  bed_.stub.script("POST", REFRESH, Reply::json(401, {{"error", "revoked"}}));

  const auto rejected = ensure_fresh_tokens(bed_.app());

  ASSERT_FALSE(rejected);
  EXPECT_EQ(rejected.error().kind(), error::AppError::Kind::Auth);
  EXPECT_EQ(rejected.error().display(), EXPIRED);
  expect_signed_out_and_announced();
}

// Lets a held route answer when the test leaves its scope, however it leaves.
class ReleaseOnExit {
 public:
  // The stub is held by reference, so it must outlive this guard; the path is copied.
  ReleaseOnExit(testing::AccountServiceStub& stub, std::string path) : stub_(stub), path_(path) {}
  // Runs on normal exit and on an early return from a failed ASSERT alike, so a held route never
  // keeps a renewing thread waiting forever.
  ~ReleaseOnExit() { stub_.release("POST", path_); }

 private:
  testing::AccountServiceStub& stub_;
  std::string path_;
};

// A sign-out waits for the renewal instead (below); an account deletion forgets the session
// locally without waiting.
TEST_F(TokenRenewalTest, RenewalOutWhileTheSessionIsForgottenOrReplacedWritesNothing) {
  using Replace = std::function<std::optional<AuthTokens>(testing::AccountTestBed&)>;
  // Three ways the session can change while a refresh is in flight. Each lambda returns what
  // should be saved afterwards, with nullopt meaning nothing is saved.
  const struct {
    const char* change;
    Replace replace;  // gives the session saved afterwards
  } cases[] = {
      {"forgotten",
       [](testing::AccountTestBed& bed) -> std::optional<AuthTokens> {
         EXPECT_TRUE(session::clear_tokens(bed.app()));
         return std::nullopt;
       }},
      {"another account",
       [](testing::AccountTestBed& bed) -> std::optional<AuthTokens> {
         return bed.sign_in("bob@example.com");
       }},
      {"the same account again",
       [](testing::AccountTestBed& bed) -> std::optional<AuthTokens> {
         return bed.sign_in("ann@example.com");
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.change);
    // Every case starts from a fresh sign-in with a due token. It takes request and revocation
    // counts first, so only this case's traffic is examined.
    const auto started = bed_.sign_in("ann@example.com", 30);
    const auto sent = refreshes().size();
    const auto revokes_before = bed_.stub.requests("POST", REVOKE).size();
    std::optional<error::AppResult<AuthTokens>> renewal;
    std::optional<AuthTokens> after;
    // The route is held before the thread starts, so the refresh cannot be answered until the
    // change below has happened.
    bed_.stub.hold("POST", REFRESH);
    {
      std::jthread renewing([&] { renewal = ensure_fresh_tokens(bed_.app()); });
      // Declared after the thread, so it is destroyed first. The route is released before the
      // `jthread` joins; the reverse order would join a thread still waiting for its reply.
      const ReleaseOnExit release(bed_.stub, REFRESH);
      // Waits until this case's refresh request has actually been sent, so the change really
      // happens mid-renewal.
      ASSERT_TRUE(bed_.stub.wait_for_requests("POST", REFRESH, sent + 1));
      after = c.replace(bed_);
    }

    // The renewal must fail with `SESSION_CHANGED_MESSAGE` and write nothing, so both the bed's
    // view and `load_tokens` equal whatever the change left.
    ASSERT_TRUE(renewal);
    ASSERT_FALSE(*renewal);
    EXPECT_EQ(renewal->error().display(), SESSION_CHANGED_MESSAGE);
    EXPECT_EQ(bed_.stored_session(), after);
    EXPECT_EQ(session::load_tokens(bed_.app()).value(), after);
    // The refresh token the dropped renewal received is revoked: no saved session holds it.
    std::vector<std::string> revoked;
    const auto revokes = bed_.stub.requests("POST", REVOKE);
    // Starts past the revocations of earlier cases and ignores any revocation of the starting
    // token. Exactly one other token must remain, the one the dropped renewal got, and it must
    // differ from the saved refresh token, compared with "" when nothing is saved.
    for (auto at = revokes.begin() + static_cast<std::ptrdiff_t>(revokes_before);
         at != revokes.end(); ++at) {
      const auto token = at->json.value("refreshToken", std::string());
      if (token != started.refresh_token) revoked.push_back(token);
    }
    ASSERT_EQ(revoked.size(), 1u);
    EXPECT_NE(revoked[0], after ? after->refresh_token.value_or("") : "");
  }
}

// The refresh tokens sent to the revocation route, in order.
std::vector<std::string> revoked_tokens(const testing::AccountServiceStub& stub) {
  std::vector<std::string> tokens;
  for (const auto& request : stub.requests("POST", REVOKE)) {
    tokens.push_back(request.json.value("refreshToken", std::string()));
  }
  return tokens;
}

// Whichever way the two interleave, the refresh token the renewal received is revoked: the
// revocation's answer waits until the renewal has saved, so a sign-out that read the session
// before the renewal saved would clear the new token unrevoked.
TEST_F(TokenRenewalTest, SignOutDuringARenewalRevokesTheRenewedToken) {
  // Covers both orders of a sign-out racing a renewal; the check at the end must hold whichever
  // reached the lock first.
  const auto started = bed_.sign_in("ann@example.com", 30);
  auto& lock = bed_.test.state().refresh_lock;
  std::atomic<bool> renewal_done = false;
  std::optional<error::AppResult<AuthTokens>> renewal;
  std::optional<error::AppResult<session::AuthStatus>> signed_out;
  // The revocation's reply waits until the renewal thread has finished. A revocation sent before
  // the renewal saved therefore cannot complete ahead of it.
  bed_.stub.script("POST", REVOKE, Reply::text(204, "").meanwhile([&] {
    EXPECT_TRUE(testing::eventually([&] { return renewal_done.load(); }));
  }));
  bed_.stub.hold("POST", REFRESH);
  {
    std::jthread renewing([&] {
      renewal = ensure_fresh_tokens(bed_.app());
      renewal_done = true;
    });
    const ReleaseOnExit release(bed_.stub, REFRESH);
    // The renewal is now blocked on its held reply.
    ASSERT_TRUE(bed_.stub.wait_for_requests("POST", REFRESH, 1));
    std::jthread signing_out([&] { signed_out = commands::auth::sign_out(bed_.app()); });
    // The sign-out has read the session and asked for its revocation, or waits for the renewal.
    EXPECT_TRUE(testing::eventually([&] {
      return !bed_.stub.requests("POST", REVOKE).empty() ||
             lock.try_lock_would_queue_for_testing(1);
    }));
    // Lets the held refresh answer so the renewal can save; the guard's release still runs at
    // scope exit.
    bed_.stub.release("POST", REFRESH);
  }

  ASSERT_TRUE(renewal && *renewal) << renewal->error().display();
  ASSERT_TRUE(signed_out && *signed_out) << signed_out->error().display();
  // Both calls succeed and nothing stays saved. Only the token the renewal received is revoked,
  // never the starting one, as the exact vector comparison requires.
  EXPECT_EQ(bed_.stored_session(), std::nullopt);
  EXPECT_EQ(session::load_tokens(bed_.app()).value(), std::nullopt);
  const auto renewed_token = (*renewal)->refresh_token.value();
  EXPECT_NE(renewed_token, started.refresh_token);
  EXPECT_EQ(revoked_tokens(bed_.stub), std::vector<std::string>{renewed_token});
}

// A 503 and a 200 missing `refreshToken` both fail without touching the saved access token. The
// session keeps the rotation id of the last request sent, and no event goes out in either case.
TEST_F(TokenRenewalTest, FailedRefreshKeepsTheSessionWithItsRotationId) {
  const struct {
    Reply reply;
    std::string message;
  } cases[] = {
      {Reply::text(503, "down"), "Could not refresh sign-in (503 Service Unavailable): down"},
      {Reply::json(200, {{"accessToken", "a"}}),
       "Failed to parse refreshed sign-in: error decoding response body: missing field "
       "`refreshToken`"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.message);
    const auto saved = bed_.sign_in("ann@example.com", 30);
    bed_.stub.script("POST", REFRESH, c.reply);

    const auto failed = ensure_fresh_tokens(bed_.app());

    ASSERT_FALSE(failed);
    EXPECT_EQ(failed.error().display(), c.message);
    const auto kept = bed_.stored_session();
    ASSERT_TRUE(kept);
    EXPECT_EQ(kept->access_token, saved.access_token);
    // `refreshes().back()` is this case's request, since each case sends exactly one refresh.
    EXPECT_EQ(kept->refresh_rotation_id, refreshes().back().json["rotationId"]);
  }
  EXPECT_TRUE(bed_.test.pages().events_named("auth:updated").empty());
}

// A session with no refresh token is treated as rejected: even a forced renewal sends no request
// at all, then signs out and announces it.
TEST_F(TokenRenewalTest, AccountWithoutRefreshTokenIsForgottenWithoutARequest) {
  AuthTokens tokens;
  // The stub mints an access token that runs out 30 seconds after the bed's clock.
  tokens.access_token = bed_.stub.mint_access_token("user-1", bed_.now() + 30);
  tokens.user_email = "ann@example.com";
  bed_.save(tokens);

  const auto rejected = force_refresh_tokens(bed_.app());

  ASSERT_FALSE(rejected);
  EXPECT_EQ(rejected.error().display(), EXPIRED);
  EXPECT_TRUE(bed_.stub.requests().empty());
  expect_signed_out_and_announced();
}

// The keychain write fails before any request is made, so the refresh is never sent. The error is
// Storage-kind and the saved session is left exactly as it was.
TEST_F(TokenRenewalTest, RotationIdThatCannotBeSavedStopsTheRefresh) {
  const auto saved = bed_.sign_in("ann@example.com", 30);
  bed_.test.keychain().fail_next_write(platform::KeychainError::unavailable("locked"));

  const auto failed = ensure_fresh_tokens(bed_.app());

  ASSERT_FALSE(failed);
  EXPECT_EQ(failed.error().kind(), error::AppError::Kind::Storage);
  EXPECT_TRUE(refreshes().empty());
  EXPECT_EQ(bed_.stored_session(), saved);
}

TEST_F(TokenRenewalTest, NoSessionIsNotSignedIn) {
  // Loops over function pointers, which requires both entry points to share one signature. With no
  // saved session, neither sends anything.
  for (auto* renew : {&ensure_fresh_tokens, &force_refresh_tokens}) {
    const auto missing = renew(bed_.app());
    ASSERT_FALSE(missing);
    EXPECT_EQ(missing.error().display(), "Not signed in");
  }
  EXPECT_TRUE(bed_.stub.requests().empty());
}

// Both entry points return the placeholder session unchanged and make no request, even though it
// has no expiry to test.
TEST_F(TokenRenewalTest, DevelopmentPlaceholderIsNeverRenewed) {
  AuthTokens placeholder;
  placeholder.access_token = "qa-offline-ticket";
  bed_.save(placeholder);

  for (auto* renew : {&ensure_fresh_tokens, &force_refresh_tokens}) {
    const auto kept = renew(bed_.app());
    ASSERT_TRUE(kept) << kept.error().display();
    EXPECT_EQ(*kept, placeholder);
  }
  EXPECT_TRUE(bed_.stub.requests().empty());
}

// Differs from the placeholder only in letter case, yet it is renewed like any session, so the
// placeholder match is case-sensitive.
TEST_F(TokenRenewalTest, PlaceholderLookalikeIsAnOrdinarySession) {
  auto tokens = bed_.sign_in("ann@example.com");
  tokens.access_token = "QA-offline-ticket";
  bed_.save(tokens);

  const auto renewed = ensure_fresh_tokens(bed_.app());

  ASSERT_TRUE(renewed) << renewed.error().display();
  EXPECT_NE(renewed->access_token, "QA-offline-ticket");
  EXPECT_EQ(refreshes().size(), 1u);
}

// A due anonymous session goes to the anonymous route with a 64-hex device hash rather than to the
// refresh route. The new session is anonymous, has no refresh token, and is saved.
TEST_F(TokenRenewalTest, DueAnonymousSessionSignsInAnonymouslyAgain) {
  bed_.sign_in_anonymously(30);

  const auto renewed = ensure_fresh_tokens(bed_.app());

  ASSERT_TRUE(renewed) << renewed.error().display();
  EXPECT_TRUE(renewed->anonymous);
  EXPECT_EQ(renewed->refresh_token, std::nullopt);
  const auto sent = bed_.stub.requests("POST", "/v1/auth/anonymous");
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_TRUE(is_64_hex(sent[0].json["deviceHash"]));
  EXPECT_EQ(bed_.stored_session(), *renewed);
  EXPECT_EQ(bed_.test.logs().matching("refreshing near-expiry anonymous session").size(), 1u);
}

// The two cases run in order on one bed. The first removes the machine id file, so the device hash
// fails before any request and the session is kept. It then writes a machine id back so the second
// case reaches the service, whose 401 signs out.
TEST_F(TokenRenewalTest, AnonymousRenewalFailures) {
  {
    SCOPED_TRACE("device hash unavailable");
    const auto saved = bed_.sign_in_anonymously(30);
    std::filesystem::remove(bed_.test.machine_id_file());
    const auto failed = ensure_fresh_tokens(bed_.app());
    ASSERT_FALSE(failed);
    EXPECT_EQ(failed.error().display(), "ioreg failed: No such file or directory");
    EXPECT_EQ(bed_.stored_session(), saved);
    EXPECT_TRUE(bed_.stub.requests().empty());
    testing::write_file(bed_.test.machine_id_file(), "0123456789abcdef0123456789abcdef\n");
  }
  {
    SCOPED_TRACE("service refuses the device");
    bed_.stub.script("POST", "/v1/auth/anonymous", Reply::text(401, ""));
    const auto rejected = ensure_fresh_tokens(bed_.app());
    ASSERT_FALSE(rejected);
    EXPECT_EQ(rejected.error().display(), EXPIRED);
    expect_signed_out_and_announced();
  }
}

// Two consecutive ids must differ and each must be 64 lowercase hex digits.
TEST(RotationId, IsSixtyFourFreshHexDigits) {
  const auto first = new_rotation_id();
  EXPECT_TRUE(is_64_hex(first)) << first;
  EXPECT_NE(first, new_rotation_id());
}

}  // namespace
}  // namespace tarnwick::auth::api
