/*
 * Sends the two requests of the e-mail link sign-in. request_magic_link normalises and checks the
 * address locally, posts it with the PKCE challenge and state, and maps each failure to its own
 * message. exchange_sign_in_code posts the callback code with the verifier and leaves resending
 * and judging the reply to the shared helpers send_resending_once_after_loss and
 * judge_json_answer.
 */
#include "auth/api/sign_in.h"

#include <fmt/format.h>

#include "auth/api/base_address.h"
#include "auth/api/http_errors.h"
#include "auth/api/judging.h"
#include "auth/api/plain_request.h"
#include "text/unicode.h"

namespace tarnwick::auth::api {

using error::AppError;

error::AppResult<std::string> request_magic_link(const ApiClient& client, std::string_view api_base,
                                                 std::string_view email, std::string_view name,
                                                 std::string_view code_challenge,
                                                 std::string_view state) {
  const auto address = text::unicode::to_lower(text::unicode::trim(email));
  if (address.find('@') == std::string::npos) {
    return std::unexpected(AppError::invalid("Enter a valid email address."));
  }
  const auto sent = client.send(json_post(endpoint_url(api_base, "/v1/auth/desktop-start"),
                                          {{"codeChallenge", code_challenge},
                                           {"email", address},
                                           {"name", text::unicode::trim(name)},
                                           {"state", state}}));
  if (!sent) {
    return std::unexpected(
        AppError::auth(fmt::format("Sign-in request failed: {}", sent.error().message)));
  }
  // Rate limiting is handled before the generic status check, so the user is told to wait rather
  // than shown a raw status and body.
  if (sent->status == 429) {
    return std::unexpected(
        AppError::auth("Too many sign-in links were requested. Please wait and try again."));
  }
  if (!sent->is_success()) {
    return std::unexpected(AppError::auth(fmt::format(
        "Sign-in request failed ({}): {}", status_text(sent->status), sent->body_text())));
  }
  // A 2xx whose body does not decode as StartResponse is still a failure; on success only its
  // message is returned.
  auto answer = decode_answer<StartResponse>(*sent);
  if (!answer) {
    return std::unexpected(
        AppError::auth(fmt::format("Failed to parse sign-in response: {}", answer.error())));
  }
  return std::move(answer->message);
}

error::AppResult<RefreshResponse> exchange_sign_in_code(const ApiClient& client,
                                                        std::string_view api_base,
                                                        std::string_view code,
                                                        std::string_view code_verifier) {
  const auto request = json_post(endpoint_url(api_base, "/v1/auth/desktop-exchange"),
                                 {{"code", code}, {"codeVerifier", code_verifier}});
  return judge_json_answer<RefreshResponse>(
      send_resending_once_after_loss(client, request, "sign-in exchange"),
      "Could not finish sign-in", "sign-in response");
}

}  // namespace tarnwick::auth::api
