#pragma once

#include <nlohmann/json.hpp>
#include <string>
#include <string_view>

#include "auth/api.h"

namespace tarnwick::auth::api {

// A POST of `body` as JSON to `url`, carrying only the client's default headers.
HttpRequest json_post(std::string url, nlohmann::json body);

// Sends `request`; when no answer arrives, logs the warning "<what> response was lost; retrying
// once: <client error>" and sends the identical request once more. An answer with any status is
// never resent.
HttpResult send_resending_once_after_loss(const ApiClient& client, const HttpRequest& request,
                                          std::string_view what);

}  // namespace tarnwick::auth::api
