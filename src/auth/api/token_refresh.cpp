/*
 * Builds the refresh request from the refresh token and rotation id. Resending once after a lost
 * answer, and turning the reply into a RefreshResponse or an error, are left to
 * send_resending_once_after_loss and judge_json_answer.
 */
#include "auth/api/token_refresh.h"

#include "auth/api/base_address.h"
#include "auth/api/judging.h"
#include "auth/api/plain_request.h"

namespace tarnwick::auth::api {

error::AppResult<RefreshResponse> refresh_session(const ApiClient& client,
                                                  std::string_view api_base,
                                                  std::string_view refresh_token,
                                                  std::string_view rotation_id) {
  const auto request = json_post(endpoint_url(api_base, "/v1/auth/refresh"),
                                 {{"refreshToken", refresh_token}, {"rotationId", rotation_id}});
  return judge_json_answer<RefreshResponse>(
      send_resending_once_after_loss(client, request, "refresh"), "Could not refresh sign-in",
      "refreshed sign-in");
}

}  // namespace tarnwick::auth::api
