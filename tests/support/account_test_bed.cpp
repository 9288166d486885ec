#include "support/account_test_bed.h"

#include <gtest/gtest.h>

#include "auth/api/base_address.h"
#include "storage/auth_tokens.h"

namespace tarnwick::testing {

ScopedApiBase::ScopedApiBase(std::string base) {
  auth::api::set_api_base_override(std::move(base));
}

ScopedApiBase::~ScopedApiBase() { auth::api::set_api_base_override(std::nullopt); }

AccountTestBed::AccountTestBed() = default;

auth::session::AuthTokens AccountTestBed::sign_in(std::string email, int64_t seconds_left) {
  // The expiry is absolute on the shared manual clock, so advancing that clock by seconds_left
  // makes the stub reject the token.
  const auto session = stub.create_session(email, now() + seconds_left);
  auth::session::AuthTokens tokens;
  tokens.access_token = session.access_token;
  tokens.refresh_token = session.refresh_token;
  tokens.user_email = std::move(email);
  save(tokens);
  return tokens;
}

auth::session::AuthTokens AccountTestBed::sign_in_anonymously(int64_t seconds_left) {
  auth::session::AuthTokens tokens;
  tokens.access_token = stub.mint_access_token("anon:device", now() + seconds_left);
  tokens.anonymous = true;
  save(tokens);
  return tokens;
}

void AccountTestBed::save(const auth::session::AuthTokens& tokens) {
  const auto saved = auth::session::save_tokens(app(), tokens);
  ASSERT_TRUE(saved) << saved.error().display();
}

std::optional<auth::session::AuthTokens> AccountTestBed::stored_session() {
  namespace store = storage::auth_tokens;
  const auto secret = test.keychain().read(store::SERVICE, store::SESSION_ITEM);
  if (!secret) return std::nullopt;
  // nlohmann::json::parse throws on text that is not JSON, so a malformed keychain entry ends the
  // test with an exception rather than nullopt.
  return auth::session::auth_tokens_from_json(nlohmann::json::parse(*secret)).value();
}

}  // namespace tarnwick::testing
