#pragma once

#include <string>
#include <string_view>

namespace tarnwick::auth::api {

// What every rejected session ends in; callers tell the expired session apart by this exact text.
inline constexpr std::string_view SESSION_EXPIRED_MESSAGE =
    "Session expired. Please sign in again.";

// A status as messages show it: its number, a space and its standard reason phrase
// ("401 Unauthorized"), or "<code> <unknown status code>" for a code without one.
std::string status_text(int status);

// The user-facing message of a failed answer: SESSION_EXPIRED_MESSAGE for 401 whatever the context
// and body; otherwise "<context> (<status text>): <body>" with the body unchanged.
std::string map_api_http_error(std::string_view context, int status, std::string_view body);

}  // namespace tarnwick::auth::api
