/*
 * Builds an authenticated request from the shared base address and token; both pointers are
 * dereferenced, so they must not be null.
 */
#include "providers/hosted/access.h"

#include "auth/api/base_address.h"

namespace tarnwick::providers::hosted {

auth::api::HttpRequest HostedAccess::request(auth::api::Method method,
                                             std::string_view path) const {
  auth::api::HttpRequest request;
  request.method = method;
  request.url = auth::api::endpoint_url(*api_base, path);
  auth::api::add_bearer(request, *access_token);
  auth::api::add_analytics_opt_out(request);
  return request;
}

}  // namespace tarnwick::providers::hosted
