/*
 * Sends requests on behalf of the signed-in user. `send_authenticated_json` builds one request
 * with the bearer and opt-out headers. `send_with_one_renewal` obtains fresh tokens, sends, and
 * after a 401 forces one renewal and resends once. A 401 on the resend forgets the session tied to
 * that renewed token.
 */
#include "auth/api/authenticated_request.h"

#include "auth/api/base_address.h"
#include "auth/api/session_invalidation.h"
#include "auth/api/token_renewal.h"
#include "base/try.h"

namespace tarnwick::auth::api {

HttpResult send_authenticated_json(const ApiClient& client, Method method, std::string url,
                                   std::string_view access_token,
                                   std::optional<nlohmann::json> body) {
  HttpRequest request;
  request.method = method;
  request.url = std::move(url);
  add_bearer(request, access_token);
  add_analytics_opt_out(request);
  // The body is moved in only when one was given, so a GET or DELETE goes without one.
  if (body) request.body = std::move(*body);
  return client.send(request);
}

error::AppResult<HttpResult> send_with_one_renewal(shell::App& app, Method method,
                                                   std::string_view path,
                                                   const std::optional<nlohmann::json>& body) {
  const auto url = endpoint_url(resolve_api_base(), path);
  const ApiClient& client = *shared_client::CLIENT;
  // If the renewal fails, its error is returned and no request is sent.
  const auto tokens = TRY(ensure_fresh_tokens(app));
  auto first = send_authenticated_json(client, method, url, tokens.access_token, body);
  // A transport failure, or any status other than 401 (403 and 500 included), is returned as it is
  // for the caller to judge.
  if (!first || first->status != 401) return first;

  // The token may have been revoked or rotated elsewhere although it looked fresh here.
  const auto renewed = TRY(force_refresh_tokens(app));
  auto second = send_authenticated_json(client, method, url, renewed.access_token, body);
  if (second && second->status == 401) {
    // The invalidation is tied to the renewed token, so it concerns the session that was just
    // rejected.
    invalidate_session(app, session::holds_access_token(renewed.access_token));
  }
  return second;
}

error::AppResult<void> check_device_link(const LinkResponse& answer) {
  if (!answer.ok) return std::unexpected(error::AppError::auth(std::string(DEVICE_LINK_CONTEXT)));
  return {};
}

}  // namespace tarnwick::auth::api
