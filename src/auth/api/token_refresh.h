#pragma once

#include <string_view>

#include "auth/api.h"
#include "auth/api/answers.h"
#include "base/error.h"

namespace tarnwick::auth::api {

// The refresh request: POST "/v1/auth/refresh" with the refresh token and the rotation id, without
// Authorization and without the analytics header. An attempt that gets no answer is resent once,
// identically (same token, same rotation id); a second loss gives "Could not refresh sign-in: ...".
// A 401 gives exactly SESSION_EXPIRED_MESSAGE; forgetting the session is the caller's part.
error::AppResult<RefreshResponse> refresh_session(const ApiClient& client,
                                                  std::string_view api_base,
                                                  std::string_view refresh_token,
                                                  std::string_view rotation_id);

}  // namespace tarnwick::auth::api
