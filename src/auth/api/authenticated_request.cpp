#include "auth/api/authenticated_request.h"

namespace tarnwick::auth::api {

HttpResult send_authenticated_json(const ApiClient& client, Method method, std::string url,
                                   std::string_view access_token,
                                   std::optional<nlohmann::json> body) {
  HttpRequest request;
  request.method = method;
  request.url = std::move(url);
  add_bearer(request, access_token);
  add_analytics_opt_out(request);
  if (body) request.body = std::move(*body);
  return client.send(request);
}

error::AppResult<void> check_device_link(const LinkResponse& answer) {
  if (!answer.ok) return std::unexpected(error::AppError::auth(std::string(DEVICE_LINK_CONTEXT)));
  return {};
}

}  // namespace tarnwick::auth::api
