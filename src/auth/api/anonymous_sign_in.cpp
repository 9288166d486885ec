/*
 * Builds the anonymous sign-in POST, sends it once with no resend on loss, judges the answer as an
 * `AnonymousSignInResponse` and turns it into an anonymous session holding only the access token.
 */
#include "auth/api/anonymous_sign_in.h"

#include "auth/api/base_address.h"
#include "auth/api/judging.h"
#include "auth/api/plain_request.h"

namespace tarnwick::auth::api {

error::AppResult<session::AuthTokens> anonymous_sign_in(const ApiClient& client,
                                                        std::string_view api_base,
                                                        std::string_view device_hash) {
  auto request =
      json_post(endpoint_url(api_base, "/v1/auth/anonymous"), {{"deviceHash", device_hash}});
  add_analytics_opt_out(request);
  auto answer = judge_json_answer<AnonymousSignInResponse>(
      client.send(request), "Anonymous sign-in failed", "anonymous sign-in");
  // Transport, status and decoding failures all arrive here already worded by `judge_json_answer`.
  if (!answer) return std::unexpected(std::move(answer).error());
  session::AuthTokens tokens;
  tokens.access_token = std::move(answer->access_token);
  // The refresh token and user fields stay empty, because the anonymous answer carries only
  // "accessToken".
  tokens.anonymous = true;
  return tokens;
}

}  // namespace tarnwick::auth::api
