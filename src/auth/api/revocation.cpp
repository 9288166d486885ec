/*
 * Revokes one refresh token with a single JSON POST and maps the outcome onto an empty AppResult,
 * without reading any answer body.
 */
#include "auth/api/revocation.h"

#include <fmt/format.h>

#include "auth/api/base_address.h"
#include "auth/api/http_errors.h"
#include "auth/api/plain_request.h"

namespace tarnwick::auth::api {

error::AppResult<void> revoke_desktop_session(const ApiClient& client, std::string_view api_base,
                                              std::string_view refresh_token) {
  const auto sent = client.send(
      json_post(endpoint_url(api_base, "/v1/auth/revoke"), {{"refreshToken", refresh_token}}));
  if (!sent) {
    return std::unexpected(
        error::AppError::auth(fmt::format("Could not revoke sign-in: {}", sent.error().message)));
  }
  // A reply arrived but outside 2xx; only its status text is reported, since the body is not read.
  if (!sent->is_success()) {
    return std::unexpected(error::AppError::auth(
        fmt::format("Could not revoke sign-in ({})", status_text(sent->status))));
  }
  return {};
}

}  // namespace tarnwick::auth::api
