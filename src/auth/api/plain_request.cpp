/*
 * Builds bare JSON POSTs and sends a request again once when only its answer went missing.
 */
#include "auth/api/plain_request.h"

#include "base/log.h"

namespace tarnwick::auth::api {

HttpRequest json_post(std::string url, nlohmann::json body) {
  HttpRequest request;
  request.method = Method::Post;
  request.url = std::move(url);
  request.body = std::move(body);
  return request;
}

HttpResult send_resending_once_after_loss(const ApiClient& client, const HttpRequest& request,
                                          std::string_view what) {
  auto first = client.send(request);
  // Any answer, whatever its status, is returned as it is; only a transport failure leads to the
  // one resend.
  if (first) return first;
  log::warn(LOG_TARGET, "{} response was lost; retrying once: {}", what, first.error().message);
  // The second result is returned unchecked, so a second loss reaches the caller.
  return client.send(request);
}

}  // namespace tarnwick::auth::api
