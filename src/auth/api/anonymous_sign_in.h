#pragma once

#include <string_view>

#include "auth/api.h"
#include "auth/session.h"
#include "base/error.h"

namespace tarnwick::auth::api {

// Asks for an anonymous device session: POST "/v1/auth/anonymous" with the device hash, carrying
// the analytics opt-out header while analytics is off, without Authorization. One attempt. Gives
// the session (anonymous, no refresh token); saving it is the caller's part.
error::AppResult<session::AuthTokens> anonymous_sign_in(const ApiClient& client,
                                                        std::string_view api_base,
                                                        std::string_view device_hash);

}  // namespace tarnwick::auth::api
