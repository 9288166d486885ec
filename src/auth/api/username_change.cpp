/*
 * Sends an authorised username change and sorts the reply into a transport failure, a 409, a 2xx
 * decoded as UsernameResponse, a refusal carrying its own "error" text, or a bare status.
 * refusal_text supplies the service's message only when the body parsed as a JSON object with a
 * string "error".
 */
#include "auth/api/username_change.h"

#include <fmt/format.h>

#include "auth/api/base_address.h"
#include "auth/api/http_errors.h"
#include "base/json_input.h"

namespace tarnwick::auth::api {

namespace {

using error::AppError;

// The refusal's own message: the text under "error" of a JSON object body.
std::optional<std::string> refusal_text(const HttpResponse& answer) {
  // A body that could not be read yields no text, so the caller falls back to the status message.
  if (answer.body_error) return std::nullopt;
  const auto body = json_input::parse(answer.body);
  if (!body || !body->is_object()) return std::nullopt;
  const auto found = body->find("error");
  if (found == body->end() || !found->is_string()) return std::nullopt;
  return found->get<std::string>();
}

}  // namespace

error::AppResult<UsernameResponse> send_username_change(const ApiClient& client,
                                                        std::string_view api_base,
                                                        std::string_view access_token,
                                                        std::string_view username) {
  HttpRequest request;
  request.method = Method::Post;
  request.url = endpoint_url(api_base, "/v1/me/username");
  add_bearer(request, access_token);
  request.body = nlohmann::json{{"username", username}};
  const auto sent = client.send(request);
  if (!sent) {
    return std::unexpected(
        AppError::auth(fmt::format("Could not update your username: {}", sent.error().message)));
  }
  // Handled ahead of refusal_text, so a 409 always shows this message even when the body carries
  // its own "error" text.
  if (sent->status == 409) return std::unexpected(AppError::auth("That username is taken."));
  if (sent->is_success()) {
    auto answer = decode_answer<UsernameResponse>(*sent);
    if (!answer) {
      return std::unexpected(
          AppError::auth(fmt::format("Failed to parse username response: {}", answer.error())));
    }
    return std::move(*answer);
  }
  // For example, a 400 with {"error":"Too short"} fails with exactly "Too short".
  if (auto text = refusal_text(*sent)) return std::unexpected(AppError::auth(std::move(*text)));
  return std::unexpected(AppError::auth(
      fmt::format("Could not update your username ({}).", status_text(sent->status))));
}

}  // namespace tarnwick::auth::api
