#pragma once

#include <string>
#include <string_view>

#include "auth/api.h"
#include "auth/api/answers.h"
#include "base/error.h"

namespace tarnwick::auth::api {

// The two requests of the e-mail link sign-in. Both are sent without Authorization and without the
// analytics header; failures are `Auth` errors unless stated.

// Asks the service to e-mail a sign-in link: POST "/v1/auth/desktop-start" with the address trimmed
// and lower-cased, the name trimmed, the S256 code challenge and the state. Gives the service's
// message. An address without "@" is refused (`Invalid`) before anything is sent. One attempt.
error::AppResult<std::string> request_magic_link(const ApiClient& client, std::string_view api_base,
                                                 std::string_view email, std::string_view name,
                                                 std::string_view code_challenge,
                                                 std::string_view state);

// Exchanges the callback's code and the pending sign-in's code verifier for a session: POST
// "/v1/auth/desktop-exchange". An attempt that gets no answer is resent once, identically.
error::AppResult<RefreshResponse> exchange_sign_in_code(const ApiClient& client,
                                                        std::string_view api_base,
                                                        std::string_view code,
                                                        std::string_view code_verifier);

}  // namespace tarnwick::auth::api
