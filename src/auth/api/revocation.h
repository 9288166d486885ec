#pragma once

#include <string_view>

#include "auth/api.h"
#include "base/error.h"

namespace tarnwick::auth::api {

// Asks the service to revoke one refresh token: POST "/v1/auth/revoke", without Authorization and
// without the analytics header, one attempt. Success means a status from 200 to 299 (the body is
// never read); any failure means the token may still be valid.
error::AppResult<void> revoke_desktop_session(const ApiClient& client, std::string_view api_base,
                                              std::string_view refresh_token);

}  // namespace tarnwick::auth::api
