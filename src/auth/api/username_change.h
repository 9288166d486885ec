#pragma once

#include <string_view>

#include "auth/api.h"
#include "auth/api/answers.h"
#include "base/error.h"

namespace tarnwick::auth::api {

// Asks the service for a new username: POST "/v1/me/username" with the username exactly as given
// and "Authorization: Bearer <token>", no other header, one attempt; a 401 is judged like any
// other refusal. Failures: "Could not update your username: <client error>", "That username is
// taken." (409), the refusal's own "error" text, "Could not update your username (<status>).",
// "Failed to parse username response: <decoding error>".
error::AppResult<UsernameResponse> send_username_change(const ApiClient& client,
                                                        std::string_view api_base,
                                                        std::string_view access_token,
                                                        std::string_view username);

}  // namespace tarnwick::auth::api
