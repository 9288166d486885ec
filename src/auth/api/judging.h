#pragma once

#include <fmt/format.h>

#include <string_view>

#include "auth/api.h"
#include "auth/api/answers.h"
#include "auth/api/http_errors.h"
#include "base/error.h"

namespace tarnwick::auth::api {

// The common judgement of an account-service answer, as an `Auth` error:
// - no answer: "<context>: <client error>";
// - a status outside 200 to 299: `map_api_http_error(context, status, body text)`;
// - a success whose body is not a T: "Failed to parse <answer_name>: <decoding error>".
template <typename T>
error::AppResult<T> judge_json_answer(const HttpResult& sent, std::string_view context,
                                      std::string_view answer_name) {
  if (!sent)
    return std::unexpected(
        error::AppError::auth(fmt::format("{}: {}", context, sent.error().message)));
  if (!sent->is_success()) {
    return std::unexpected(
        error::AppError::auth(map_api_http_error(context, sent->status, sent->body_text())));
  }
  auto answer = decode_answer<T>(*sent);
  if (!answer) {
    return std::unexpected(
        error::AppError::auth(fmt::format("Failed to parse {}: {}", answer_name, answer.error())));
  }
  return std::move(*answer);
}

}  // namespace tarnwick::auth::api
