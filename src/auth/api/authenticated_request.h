#pragma once

#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>

#include "auth/api.h"
#include "auth/api/answers.h"
#include "auth/api/judging.h"
#include "base/error.h"

namespace tarnwick::shell {
class App;
}

namespace tarnwick::auth::api {

// The context texts that open the messages of the authenticated requests.
inline constexpr std::string_view DEVICE_LINK_CONTEXT = "Device link failed";
inline constexpr std::string_view DELETE_ACCOUNT_CONTEXT = "Could not delete your account";
inline constexpr std::string_view PROFILE_NAME_CONTEXT = "Could not update your name";
inline constexpr std::string_view AVATAR_UPLOAD_CONTEXT = "Could not upload your avatar";
inline constexpr std::string_view AVATAR_REMOVAL_CONTEXT = "Could not remove your avatar";
inline constexpr std::string_view ANALYTICS_CONTEXT = "Could not sync analytics preference";

// Sends one request for the signed-in user: "Authorization: Bearer <token>", the analytics opt-out
// header while analytics is off (read now, so a resend may differ in that header alone), and the
// body as JSON when one is given. Gives the answer whatever its status, or the client's error.
HttpResult send_authenticated_json(const ApiClient& client, Method method, std::string url,
                                   std::string_view access_token,
                                   std::optional<nlohmann::json> body = std::nullopt);

// Judges the final answer of an authenticated request: "<context>: <client error>" without an
// answer, the decoded T for 200 to 299 or "Failed to parse <context>: <decoding error>", and
// `map_api_http_error` otherwise (SESSION_EXPIRED_MESSAGE for 401; forgetting the session before
// that is the caller's part).
template <typename T>
error::AppResult<T> judge_authenticated_answer(const HttpResult& sent, std::string_view context) {
  return judge_json_answer<T>(sent, context, context);
}

// Sends `method` `path` (appended to the base address) for the signed-in user with a fresh access
// token. An answer 401 leads to one forced renewal and one resend with the new token; a second 401
// forgets the session (`invalidate_session`). Gives the final answer or transport failure, or the
// renewal's error unchanged (then nothing more is sent). Thread-safe; blocks; call from tasks.
error::AppResult<HttpResult> send_with_one_renewal(shell::App& app, Method method,
                                                   std::string_view path,
                                                   const std::optional<nlohmann::json>& body);

// The whole exchange of most requests made for the user: `send_with_one_renewal`, then the answer
// judged with `context` and decoded into T (ask for nlohmann::json when the answer is not needed).
template <typename T>
error::AppResult<T> authenticated_json_request(shell::App& app, Method method,
                                               std::string_view path,
                                               std::optional<nlohmann::json> body,
                                               std::string_view context) {
  auto sent = send_with_one_renewal(app, method, path, body);
  if (!sent) return std::unexpected(std::move(sent).error());
  return judge_authenticated_answer<T>(*sent, context);
}

// A device-link answer whose "ok" is false is the failure "Device link failed".
error::AppResult<void> check_device_link(const LinkResponse& answer);

}  // namespace tarnwick::auth::api
