#pragma once

#include <chrono>
#include <memory>
#include <string>
#include <string_view>

#include "auth/api.h"

namespace tarnwick::providers::hosted {

// Time limits of the client that the hosted requests share (AppState's `api_client`). The hosted
// service sends nothing while it transcribes or rewrites, which can take far longer than an
// account request, so a silent peer is given five minutes rather than thirty seconds before the
// request counts as lost.
inline constexpr auth::api::HttpOptions HOSTED_HTTP_OPTIONS{
    .connect_timeout = std::chrono::seconds(10),
    .low_speed_bytes_per_second = 1,
    .low_speed_window = std::chrono::minutes(5),
};

// What a hosted request needs: the account service's base address as resolved (trailing "/"
// still there), the access token of the session it was made for, and the shared HTTP client
// (whose default headers every request carries). Immutable and cheap to copy.
struct HostedAccess {
  std::shared_ptr<const std::string> api_base;
  std::shared_ptr<const std::string> access_token;
  std::shared_ptr<auth::api::ApiClient> client;

  // A request to `path` under the base address, carrying "Authorization: Bearer <token>" and, while
  // analytics is off at this moment, the opt-out header.
  auth::api::HttpRequest request(auth::api::Method method, std::string_view path) const;
};

}  // namespace tarnwick::providers::hosted
